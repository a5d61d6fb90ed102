#include "journey/journey_checks.h"
#include "support/widget_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

// The journey's contrast check on small fixtures: what it must report and what it must leave.
class tst_JourneyChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void contrastOfALabel_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        QTest::newRow("faint grey words") << "#b0b0b0" << 14 << "Balance" << true;
        QTest::newRow("dark words") << "#0f172a" << 14 << "Balance" << false;
        // Small antialiased glyphs seldom repeat their exact colour; their ink still counts.
        QTest::newRow("small dark figures") << "#0f172a" << 10 << "0%" << false;
        QTest::newRow("small faint figures") << "#c0c0c0" << 10 << "100%" << true;
        QTest::newRow("a lone mark") << "#c0c0c0" << 14 << ":" << false;
    }

    void contrastOfALabel()
    {
        QFETCH(QString, colour);
        QFETCH(int, pixels);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: white;"));
        auto *column = new QVBoxLayout(&window);
        auto *label = new QLabel(text, &window);
        label->setObjectName(QStringLiteral("probe"));
        label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(colour).arg(pixels));
        column->addWidget(label);
        window.resize(200, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList found =
            JourneyChecks::lowContrast(&window, WidgetTestSupport::grabImage(&window));
        QCOMPARE(found.size(), reported ? 1 : 0);
    }

    // A label mostly under a scroll area's edge is not judged: its few rows in view hold none of
    // its glyphs, and beyond the edge lies the page, not the label.
    void aLabelSeenInPartIsLeft()
    {
        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
        window.resize(240, 120);
        auto *area = new QScrollArea(&window);
        area->setGeometry(0, 0, 240, 60);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->resize(240, 200);
        auto *label = new QLabel(QStringLiteral("Dollar"), content);
        label->setStyleSheet(QStringLiteral("color: #0f172a; font-size: 16px;"));
        label->setGeometry(10, 55, 200, 24); // rows 55..78, of which 60.. are cut off
        area->setWidget(content);
        auto *below = new QWidget(&window);
        below->setGeometry(0, 60, 240, 60);
        below->setStyleSheet(QStringLiteral("background: #f1f5fb;"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int edge = area->viewport()->height();
        QVERIFY(label->geometry().top() < edge && label->geometry().bottom() >= edge);
        QVERIFY(JourneyChecks::lowContrast(&window, WidgetTestSupport::grabImage(&window)).isEmpty());
    }
};

QTEST_MAIN(tst_JourneyChecks)
#include "tst_journey_checks.moc"
