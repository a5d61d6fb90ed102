#include "support/widget_test_support.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QtMath>

namespace {

// Pixels of text ink in one column of a label drawn on white.
int inkInColumn(const QImage &image, int x)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y).lightness() < 200)
            ++count;
    }
    return count;
}

} // namespace

class tst_StartAlignment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    void labelsAlignToTheStartSide()
    {
        QLabel label(QStringLiteral("Ahmad"));
        StartAlignment::apply(&label, Qt::AlignTop);
        QCOMPARE(label.alignment(), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
        label.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(label.alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    }

    // A wrapped right-to-left text ends each line at the label's left side; where a line fills
    // the width, its last letter (a final heh, a closing guillemet) overhangs the line's end.
    // Across many widths some line is full: none may lose ink at the label's edge.
    void theLastLetterOfAFullRightToLeftLineIsNotCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("selectable");
        const QString dari = QString::fromUtf8(
            "از دستگاهی که قبلاً تایید کرده‌اید وارد شوید و این دستگاه را در بخش "
            "«مدیریت "
            "دستگاه‌ها» در پروفایل خود اضافه کنید.");
        const QString pashto = QString::fromUtf8(
            "په تایید شوې وسیله ننوځئ، بیا دا وسیله د خپل پروفایل د وسیلو مدیریت څخه زیاته کړئ.");
        QTest::newRow("dari next step") << dari << 14 << 500 << false;
        QTest::newRow("dari next step, selectable") << dari << 14 << 500 << true;
        QTest::newRow("dari body") << dari << 16 << 400 << false;
        QTest::newRow("pashto title") << pashto << 16 << 600 << false;
    }
    void theLastLetterOfAFullRightToLeftLineIsNotCut()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(bool, selectable);
        QStringList cut;
        for (int width = 150; width <= 420; width += 3) {
            QLabel label(text);
            label.setFont(themedFont(size, weight));
            label.setWordWrap(true);
            label.setLayoutDirection(Qt::RightToLeft);
            QPalette palette = label.palette();
            palette.setColor(QPalette::Window, Qt::white);
            palette.setColor(QPalette::WindowText, Qt::black);
            label.setPalette(palette);
            label.setAutoFillBackground(true);
            if (selectable)
                label.setTextInteractionFlags(Qt::TextSelectableByMouse);
            StartAlignment::apply(&label, Qt::AlignTop);
            label.setFixedWidth(width);
            label.setFixedHeight(label.heightForWidth(width));
            const QImage image = WidgetTestSupport::grabImage(&label);
            if (inkInColumn(image, 0) > 0)
                cut.append(QString::number(width));
        }
        QVERIFY2(cut.isEmpty(), qPrintable("cut at widths " + cut.join(", ")));
    }

    void callerMarginsStayWhereTheyAreWideEnough()
    {
        QLabel label(QStringLiteral("Language"));
        label.setFont(themedFont(16, 600));
        label.setContentsMargins(16, 4, 16, 8);
        StartAlignment::apply(&label);
        QCOMPARE(label.contentsMargins(), QMargins(16, 4, 16, 8));
        StartAlignment::apply(&label); // again: no room added twice
        QCOMPARE(label.contentsMargins(), QMargins(16, 4, 16, 8));

        QLabel bare(QStringLiteral("Language"));
        bare.setFont(themedFont(14, 400));
        StartAlignment::apply(&bare);
        const int room = StartAlignment::overhangRoom(bare.font());
        QVERIFY(room >= 4);
        QCOMPARE(bare.contentsMargins(), QMargins(room, 0, room, 0));
        bare.setFont(themedFont(20, 400)); // a larger font needs more room
        QTRY_VERIFY(bare.contentsMargins().left() > room);
    }

    // The room comes from the size the font asks for; it must be what the matched face is set
    // at, whether the size was given in pixels or in points.
    void roomFollowsTheFaceSize_data()
    {
        QTest::addColumn<QFont>("font");
        for (const int pixels : {12, 17, 20})
            QTest::addRow("%d px", pixels) << themedFont(pixels, 400);
        for (const qreal points : {9.0, 10.5, 15.0}) {
            QFont font = themedFont(14, 700);
            font.setPointSizeF(points);
            QTest::addRow("%.1f pt", points) << font;
        }
    }

    void roomFollowsTheFaceSize()
    {
        QFETCH(QFont, font);
        QCOMPARE(StartAlignment::overhangRoom(font), qCeil(QFontInfo(font).pixelSize() / 3.0));
    }
};

QTEST_MAIN(tst_StartAlignment)
#include "tst_start_alignment.moc"
