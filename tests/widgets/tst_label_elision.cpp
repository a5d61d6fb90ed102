#include "support/widget_test_support.h"
#include "widgets/label_elision.h"
#include "widgets/start_alignment.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QScreen>
#include <QLabel>
#include <QTest>

namespace {

// A label squeezed to width inside a window of the given direction, as a layout squeezes a
// label whose size policy lets it go below its text.
struct Squeezed
{
    QWidget window;
    QLabel *label;

    Squeezed(const QString &text, Qt::LayoutDirection direction, int width, bool selectable)
    {
        window.setLayoutDirection(direction);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(text);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StartAlignment::apply(label);
        if (selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(label);
        window.setFixedSize(width, 40);
    }
};

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60)
                ++count;
    return count;
}

} // namespace

class tst_LabelElision : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // A combo box's current text sits at its start side: the right in right to left. Read from
    // what the window shows (its backing store), inside a card, whose shadow effect paints the
    // card's children through a painter of its own, and directly on the window.
    void comboTextSitsAtItsStartSide_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("inCard");
        QTest::newRow("rtl, card") << Qt::RightToLeft << true;
        QTest::newRow("rtl, plain") << Qt::RightToLeft << false;
        QTest::newRow("ltr, card") << Qt::LeftToRight << true;
        QTest::newRow("ltr, plain") << Qt::LeftToRight << false;
    }
    void comboTextSitsAtItsStartSide()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, inCard);
        // As the application runs: its direction is its language's.
        QApplication::setLayoutDirection(direction);
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.setLayoutDirection(direction);
        auto *outer = new QVBoxLayout(&window);
        QWidget *holder = &window;
        if (inCard) {
            auto *card = new QFrame;
            card->setProperty("card", true);
            outer->addWidget(card);
            holder = card;
        }
        auto *combo = new QComboBox;
        combo->addItem(QStringLiteral("\u062f\u0627\u0644\u0631"));
        combo->setFixedWidth(300);
        auto *inner = new QVBoxLayout;
        inner->addWidget(combo);
        if (inCard)
            holder->setLayout(inner);
        else
            outer->addLayout(inner);
        window.resize(400, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        const QRect box(combo->mapTo(&window, QPoint(0, 0)), combo->size());
        const QColor fill = shown.pixelColor(box.center().x(), box.top() + 4);
        int first = -1;
        int last = -1;
        // The middle of the box, away from its rounded ends and the arrow.
        for (int x = box.left() + 26; x <= box.right() - 26; ++x)
            for (int y = box.top() + 6; y <= box.bottom() - 6; ++y)
                if (qAbs(qGray(shown.pixel(x, y)) - qGray(fill.rgb())) > 80) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        QVERIFY2(first >= 0, "no text drawn");
        const int start = direction == Qt::RightToLeft ? box.right() - last : first - box.left();
        QVERIFY2(start < 40, qPrintable(QStringLiteral("text %1..%2 in %3..%4")
                                            .arg(first).arg(last).arg(box.left()).arg(box.right())));
    }

    // The start of the text stays on screen and the ellipsis marks its logical end, in
    // either direction, whether or not the label is selectable (the app's labels are).
    void narrowLabelShowsItsStartAndAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selectable");
        const QString toman = QString::fromUtf8("تومان چک بانکی ملی");
        const QString pashto = QString::fromUtf8("د پېرودونکو خالص بیلانس");
        const QString latin = QStringLiteral("Two-Step Accountant");
        QTest::newRow("fa 70 px") << toman << Qt::RightToLeft << 70 << false;
        QTest::newRow("fa 70 px selectable") << toman << Qt::RightToLeft << 70 << true;
        QTest::newRow("ps 110 px selectable") << pashto << Qt::RightToLeft << 110 << true;
        QTest::newRow("Latin name in fa 90 px") << latin << Qt::RightToLeft << 90 << true;
        QTest::newRow("en 90 px") << latin << Qt::LeftToRight << 90 << false;
        QTest::newRow("en 90 px selectable") << latin << Qt::LeftToRight << 90 << true;
    }
    void narrowLabelShowsItsStartAndAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, width);
        QFETCH(bool, selectable);
        Squeezed squeezed(text, direction, width, selectable);
        squeezed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&squeezed.window));
        const QImage narrow = WidgetTestSupport::grabImage(squeezed.label);

        const QString shown = squeezed.label->property("shownText").toString();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.size() > 2);
        // Qt keeps a cut Arabic letter in its joining form with a zero-width joiner.
        QString kept = shown.chopped(1);
        kept.remove(QChar(0x200D));
        QVERIFY2(text.startsWith(kept.trimmed()), qPrintable(shown));
        QCOMPARE(squeezed.label->text(), text); // the text itself is left alone
        const QRect room = squeezed.label->contentsRect();
        QVERIFY(squeezed.label->fontMetrics().horizontalAdvance(shown) <= room.width());

        // What is painted is the shortened text where a label that fits would paint it.
        Squeezed reference(shown, direction, width, selectable);
        reference.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference.window));
        QVERIFY(reference.label->property("shownText").toString().isEmpty());
        const QImage expected = WidgetTestSupport::grabImage(reference.label);
        QCOMPARE(narrow.size(), expected.size());
        const int differing = differingPixels(narrow, expected);
        QVERIFY2(differing <= narrow.width() * narrow.height() / 100,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        WidgetTestSupport::saveScreenshot(&squeezed.window,
                                          QStringLiteral("label_elision_%1")
                                              .arg(QString::fromLatin1(QTest::currentDataTag())
                                                       .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    void fittingTextIsUntouched()
    {
        Squeezed squeezed(QString::fromUtf8("افغانی"), Qt::RightToLeft, 200, true);
        squeezed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&squeezed.window));
        squeezed.label->grab();
        QVERIFY(squeezed.label->property("shownText").toString().isEmpty());
        // Widening a squeezed label puts the whole text back.
        squeezed.label->setText(QString::fromUtf8("تومان چک بانکی ملی"));
        squeezed.window.setFixedSize(40, 40);
        squeezed.label->grab();
        QVERIFY(!squeezed.label->property("shownText").toString().isEmpty());
        squeezed.window.setFixedSize(400, 40);
        QTRY_VERIFY(squeezed.label->width() > 300);
        squeezed.label->grab();
        QVERIFY(squeezed.label->property("shownText").toString().isEmpty());
    }

    void fittedNeverExceedsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {0, 3, 12, 30, 80})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(width))) << width;
    }
    void fittedNeverExceedsTheWidth()
    {
        QFETCH(int, width);
        const QFontMetrics metrics(QApplication::font());
        const QString text = QString::fromUtf8("مجموع ورودی صندوق امروز");
        const QString fitted = LabelElision::fitted(text, metrics, width);
        QVERIFY(metrics.horizontalAdvance(fitted) <= width);
        QVERIFY(fitted.isEmpty() || fitted.endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(tst_LabelElision)
#include "tst_label_elision.moc"
