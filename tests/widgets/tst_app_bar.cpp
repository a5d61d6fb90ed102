// The shared page bar: pages had six header styles (title beside the arrow, tiny titles, square
// bars on grey): one bar centres its title over the whole width whatever stands at its sides,
// keeps a long title clear of the actions, puts the back control at the start side in either
// direction and wears the theme's app-bar colour.
#include "providers/theme_provider.h"
#include "support/widget_test_support.h"
#include "widgets/app_bar.h"
#include "widgets/app_theme_applier.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>

class tst_AppBar : public QObject
{
    Q_OBJECT

    struct Shown
    {
        // The host owns the bar as its parent, so the bar goes when a Shown leaves scope and must
        // not be deleted separately.
        QWidget host;
        AppBar *bar = nullptr;
    };

    // Fills a Shown passed in by the caller instead of returning one: QVERIFY needs a void
    // function, and a QWidget cannot be copied.
    static void show(Shown &shown, const QString &title, int actions, int width,
                     Qt::LayoutDirection direction)
    {
        shown.host.setLayoutDirection(direction);
        shown.bar = new AppBar(&shown.host, title);
        for (int i = 0; i < actions; ++i)
            shown.bar->addAction(QStringLiteral("action%1").arg(i), QPixmap(24, 24),
                                 QStringLiteral("Action"));
        shown.host.resize(width, 120);
        // The host has no layout, so the bar is placed by hand across the full width at the height
        // it asks for.
        shown.bar->setGeometry(0, 0, width, shown.bar->sizeHint().height());
        shown.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        // Lets pending layout and resize events land before a test measures positions.
        QCoreApplication::processEvents();
    }

    // Brings a child's rectangle into the bar's coordinates, so parts at different depths can be
    // compared. The bar must be an ancestor of the child, as mapTo requires.
    static QRect inBar(const QWidget *child, const AppBar *bar)
    {
        return QRect(child->mapTo(bar, QPoint(0, 0)), child->size());
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    // The theme applies to the whole application, so the dark row would otherwise colour the tests
    // after it.
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    void titleCentredOverTheWholeBar_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("back only, left to right") << 0 << Qt::LeftToRight;
        QTest::newRow("back and three actions, left to right") << 3 << Qt::LeftToRight;
        QTest::newRow("back and three actions, right to left") << 3 << Qt::RightToLeft;
    }
    void titleCentredOverTheWholeBar()
    {
        QFETCH(int, actions);
        QFETCH(Qt::LayoutDirection, direction);
        Shown shown;
        show(shown, QStringLiteral("Clients"), actions, 800, direction);
        QVERIFY(shown.bar->titleCentred());
        const QLabel *title = shown.bar->titleLabel();
        // Measures the text and not the label, whose box may be wider than its text. alignedRect
        // places the text's size inside the label according to its alignment, mirrored for right
        // to left.
        const QRect text = QStyle::alignedRect(
            direction, title->alignment(),
            title->fontMetrics().size(Qt::TextSingleLine, title->text()), inBar(title, shown.bar));
        // One pixel of slack covers integer rounding: the centre of an 800 wide rectangle is x =
        // 399.
        QVERIFY2(qAbs(text.center().x() - shown.bar->rect().center().x()) <= 1,
                 qPrintable(QStringLiteral("title centre %1, bar centre %2")
                                .arg(text.center().x())
                                .arg(shown.bar->rect().center().x())));
    }

    void longTitleKeepsClearOfBothSides_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void longTitleKeepsClearOfBothSides()
    {
        QFETCH(Qt::LayoutDirection, direction);
        Shown shown;
        show(shown, QStringLiteral("Set up two-factor authentication for this account"), 3, 408,
             direction);
        QVERIFY(!shown.bar->titleCentred());
        const QRect title = inBar(shown.bar->titleLabel(), shown.bar);
        const QRect back = inBar(shown.bar->backButton(), shown.bar);
        // show() numbers the actions from 0, so action2 is the third and last one.
        const QRect last = inBar(shown.bar->findChild<QToolButton *>(QStringLiteral("action2")),
                                 shown.bar);
        QVERIFY(!title.intersects(back));
        QVERIFY(!title.intersects(last));
        // The title takes the room the sides leave rather than a centred share of it.
        QVERIFY2(title.width() >= 408 - 16 - back.width() - 3 * last.width() - 2 * 4 - 2,
                 qPrintable(QString::number(title.width())));
        // Back at the start side, actions at the end side.
        if (direction == Qt::LeftToRight)
            QVERIFY(back.right() < title.left() && title.right() < last.left());
        else
            QVERIFY(back.left() > title.right() && title.left() > last.right());
    }

    void backControlAsksToGoBack()
    {
        Shown shown;
        show(shown, QStringLiteral("Reports"), 0, 408, Qt::RightToLeft);
        // The spy has to be connected before the click, or it would miss the signal.
        QSignalSpy back(shown.bar, &AppBar::backRequested);
        QTest::mouseClick(shown.bar->backButton(), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
    }

    void wearsTheThemeBarColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void wearsTheThemeBarColour()
    {
        QFETCH(bool, dark);
        const AppTheme theme = dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme();
        // Applied before the bar is built, so this checks the colours a new bar starts with, not a
        // change of theme on a bar already showing.
        AppThemeApplier::apply(theme);
        Shown shown;
        show(shown, QStringLiteral("Archive"), 1, 600, Qt::LeftToRight);
        const QImage image = shown.bar->grab().toImage();
        // A point of the bar away from its rounded corners and its parts.
        const QColor seen = image.pixelColor(image.width() / 4, 4);
        QCOMPARE(seen.rgb(), theme.appBar.background.rgb());
        // Read from the palette, since drawn glyphs have blended edges and no dependable pixel of
        // the exact colour.
        QCOMPARE(shown.bar->titleLabel()->palette().color(QPalette::WindowText).rgb(),
                 theme.appBar.foreground.rgb());
    }
};

QTEST_MAIN(tst_AppBar)
#include "tst_app_bar.moc"
