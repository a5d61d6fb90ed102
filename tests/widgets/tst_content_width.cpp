/*
 * Checks how wrappers that limit the width of a page's content react to the window's width, and
 * that the size class and the theme reach widgets. The layout tests put a wrapped child in a
 * column without margins, so the wrapper is as wide as the window and the child's width shows the
 * limit alone.
 */
#include "support/widget_test_support.h"
#include "widgets/content_width.h"
#include "widgets/responsive_of.h"

#include <QTest>
#include <QVBoxLayout>

class tst_ContentWidth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }

    // The limit of 680 applies at 900 and 1300 but not at 800 or 500, where the child fills the
    // window.
    void limitsOnlyOnWideWindows_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("childWidth");
        QTest::newRow("900 is expanded: 680") << 900 << 680;
        QTest::newRow("1300 is large: 680") << 1300 << 680;
        QTest::newRow("800 is medium: whole width") << 800 << 800;
        QTest::newRow("500 is compact: whole width") << 500 << 500;
    }
    void limitsOnlyOnWideWindows()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, childWidth);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *child = new QWidget;
        auto *content = new ContentWidth(child);
        column->addWidget(content);
        window.resize(windowWidth, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At 900 the child has 110 pixels free on either side and its integer centre is 449
        // against 450, hence the tolerance of one pixel below.
        QCOMPARE(child->width(), childWidth);
        // Centred horizontally.
        QVERIFY(qAbs(child->geometry().center().x() - windowWidth / 2) <= 1);
    }

    void followsTheWindowWhenItIsResized()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *child = new QWidget;
        column->addWidget(new ContentWidth(child));
        window.resize(800, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(child->width(), 800);
        window.resize(1000, 300);
        // The new width comes with a later layout pass, so the test waits for it. The next resize
        // checks that the limit is lifted again.
        QTRY_COMPARE(child->width(), 680);
        window.resize(700, 300);
        QTRY_COMPARE(child->width(), 700);
    }

    void centeredContentAlwaysLimits()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *child = new QWidget;
        column->addWidget(new CenteredContent(child, 720));
        window.resize(1400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(child->width(), 720);
        QVERIFY(qAbs(child->geometry().center().x() - 700) <= 1);
        window.resize(500, 300);
        // The 720 is a maximum and not a fixed width: a narrower window shrinks the child with it.
        QTRY_COMPARE(child->width(), 500);
    }

    void sizeClassComesFromTheWindow()
    {
        QWidget window;
        auto *inner = new QWidget(&window);
        inner->resize(100, 100);
        window.resize(900, 500);
        // The inner widget is only 100 wide, so 900 can come only from its window. Nothing needs
        // to be shown, as resizing a hidden widget updates its size at once.
        QCOMPARE(ResponsiveOf::windowWidth(inner), 900.0);
        QCOMPARE(ResponsiveOf::of(inner).windowSize, WindowManager::expanded);
        QCOMPARE(ResponsiveOf::of(inner).pagePadding(), 24);
        window.resize(599, 500);
        QVERIFY(ResponsiveOf::of(inner).isCompact());
    }

    void appliedThemeReachesEveryWidget()
    {
        AppThemeApplier::apply(ThemeProvider::darkTheme());
        QWidget widget;
        // Compared with alpha included, so the background must also be fully opaque.
        QCOMPARE(widget.palette().color(QPalette::Window).rgba(), 0xFF0B1220u);
        QCOMPARE(widget.font().family(), QStringLiteral("Vazirmatn"));
        QVERIFY(AppThemeApplier::current().isDark());
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        // A widget made after the switch must pick up the light palette, with nothing left over
        // from the dark one.
        QCOMPARE(QWidget().palette().color(QPalette::Window).rgba(), 0xFFF1F5FBu);
    }
};

QTEST_MAIN(tst_ContentWidth)
#include "tst_content_width.moc"
