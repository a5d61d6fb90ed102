/*
 * Puts an animated value, a filter chip, message bars, a theme fade and dropdown rows through a
 * change, and checks the state right after it as well as the one it settles in. Motion is switched
 * through Qt's UI_General effect flag, which holds for the whole application. Two kinds of time
 * are in play: animations run in real time, so their ends are awaited with the QTRY macros, while
 * a message bar's display time follows the shared fake clock and passes only when a test advances
 * it.
 */
#include "platform/preference_store.h"
#include "platform/system_appearance.h"
#include "providers/theme_provider.h"
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/date_filter_sheet.h"
#include "widgets/dropdown_row_delegate.h"
#include "widgets/motion.h"
#include "widgets/theme_cross_fade.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The timed changes of the shared controls, each once with motion and once with the platform
// asking for reduced motion, where every change must take effect at once.
class tst_Motion : public QObject
{
    Q_OBJECT
private:
    FakeClock m_clock;

    static void setMotion(bool on) { QApplication::setEffectEnabled(Qt::UI_General, on); }

    // The list can include bars that are hidden or on their way out, so callers pick the one they
    // want by pointer or visibility.
    static QList<AppMessageBar *> bars(QWidget *window)
    {
        return window->findChildren<AppMessageBar *>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        Clock::setInstance(&m_clock);
    }
    // The clock is a member of this object, so it is taken out before the object is destroyed.
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    // Qt Test runs this after each test function and data row, failed ones too, so the
    // application-wide motion flag and theme do not carry over into the next.
    void cleanup()
    {
        setMotion(false);
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // These rows also serve the chip and theme tests, whose _data functions call this one; a row
    // added here runs in all three.
    void motionValueEasesOrJumps_data()
    {
        QTest::addColumn<bool>("motion");
        QTest::newRow("motion") << true;
        QTest::newRow("reduced motion") << false;
    }
    void motionValueEasesOrJumps()
    {
        QFETCH(bool, motion);
        setMotion(motion);
        MotionValue value(200, QEasingCurve::OutCubic, nullptr);
        // The spy has to be connected before animateTo, because under reduced motion the signal is
        // sent within that call.
        QSignalSpy settled(&value, &MotionValue::settled);
        value.animateTo(1);
        // The target changes at once in both modes; only the value may lag behind it.
        QCOMPARE(value.target(), 1.0);
        if (motion) {
            QVERIFY(value.isRunning());
            QCOMPARE(value.duration(), 200);
            QVERIFY(value.value() < 1.0);
            QVERIFY(settled.isEmpty());
            QTRY_COMPARE(settled.size(), 1);
        } else {
            QVERIFY(!value.isRunning());
            QCOMPARE(settled.size(), 1);
        }
        QCOMPARE(value.value(), 1.0);
        // The same target again starts nothing.
        value.animateTo(1);
        QVERIFY(!value.isRunning());
    }

    void chipTintFollowsThePress_data() { motionValueEasesOrJumps_data(); }
    void chipTintFollowsThePress()
    {
        QFETCH(bool, motion);
        setMotion(motion);
        FilterChip chip(QStringLiteral("Today"), 0);
        chip.resize(chip.sizeHint());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        // Taken before the press, as the colour the pressed fill must differ from.
        const QColor rest = chip.currentFill();
        QTest::mousePress(&chip, Qt::LeftButton, {}, chip.rect().center());
        if (motion) {
            QVERIFY(chip.isAnimating());
            QVERIFY(chip.highlight() < 1.0);
            QTRY_COMPARE(chip.highlight(), 1.0);
        } else {
            QVERIFY(!chip.isAnimating());
            QCOMPARE(chip.highlight(), 1.0);
        }
        QVERIFY(chip.currentFill() != rest);
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, chip.rect().center());
        // Waits in both modes, since with motion the highlight needs time to fall. It only has to
        // drop below 1, not reach 0.
        QTRY_VERIFY(chip.highlight() < 1.0);
    }

    void aNewBarFollowsTheOldOneOut()
    {
        setMotion(true);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::success, QStringLiteral("Saved"));
        AppMessageBar *first = bars(&window).value(0);
        QVERIFY(first);
        // It slides up into place.
        QVERIFY(first->isAnimating());
        // Waiting for the full entrance makes the geometry taken next the resting place, not a
        // point along the slide.
        QTRY_COMPARE(first->entrance(), 1.0);
        const QRect placed = first->geometry();

        AppMessage::snackBar(&window, AppMessageKind::error, QStringLiteral("Failed"));
        // Turns null when the old bar is deleted. From the wait for that onwards, first must no
        // longer be used.
        QPointer<AppMessageBar> leaving(first);
        AppMessageBar *next = nullptr;
        for (AppMessageBar *bar : bars(&window))
            if (bar != first)
                next = bar;
        QVERIFY(next);
        // The old bar runs its exit while the new one waits out of sight.
        QCOMPARE(first->phase(), AppMessageBar::Phase::leaving);
        QVERIFY(first->isVisible());
        QCOMPARE(next->phase(), AppMessageBar::Phase::waiting);
        QVERIFY(!next->isVisible());
        QTRY_VERIFY(!leaving);
        QTRY_VERIFY(next->isVisible());
        QCOMPARE(next->phase(), AppMessageBar::Phase::shown);
        // The new bar is still sliding up when it becomes visible, so its bottom edge is awaited,
        // not compared at once.
        QTRY_COMPARE(next->geometry().bottom(), placed.bottom());
        // Its 4 seconds count from when it showed.
        m_clock.advance(AppMessage::kDisplayMs - 1);
        // One millisecond short of the display time the bar still stands, and the next one sends
        // it out, which pins the limit exactly. The phase is read without a wait, so the bar must
        // react within advance().
        QCOMPARE(next->phase(), AppMessageBar::Phase::shown);
        m_clock.advance(1);
        QCOMPARE(next->phase(), AppMessageBar::Phase::leaving);
    }

    void underReducedMotionTheBarIsReplacedAtOnce()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::success, QStringLiteral("Saved"));
        AppMessageBar *first = bars(&window).value(0);
        QVERIFY(first && !first->isAnimating());
        QCOMPARE(first->entrance(), 1.0);
        AppMessage::snackBar(&window, AppMessageKind::error, QStringLiteral("Failed"));
        // The event loop does not run between the second message and this check, so the old bar
        // must be hidden by the call itself.
        QVERIFY(!first->isVisible());
        AppMessageBar *next = nullptr;
        // The old bar may still be among the window's children, so the new one is found by being
        // visible.
        for (AppMessageBar *bar : bars(&window))
            if (bar->isVisible())
                next = bar;
        QVERIFY(next);
        QCOMPARE(next->text(), QStringLiteral("Failed"));
        QVERIFY(!next->isAnimating());
    }

    void aThemeChangeFadesTheOldLookOut_data() { motionValueEasesOrJumps_data(); }
    void aThemeChangeFadesTheOldLookOut()
    {
        QFETCH(bool, motion);
        setMotion(motion);
        // The preferences go to a temporary directory, so the run leaves the user's own alone.
        // Locals are destroyed in reverse order: the provider goes before its store, and the store
        // before the directory.
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.ini")));
        ThemeProvider provider(nullptr, &store);
        AppThemeApplier::follow(&provider);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The argument names the wanted look, dark here, and does not flip the current one; that
        // is why the same call further down changes nothing.
        provider.toggleTheme(true);
        // The new theme is in effect at once either way.
        QVERIFY(AppThemeApplier::current().isDark());
        auto *fade = window.findChild<ThemeCrossFade *>();
        if (!motion) {
            QVERIFY(!fade);
            return;
        }
        QVERIFY(fade);
        QVERIFY(fade->isRunning());
        QCOMPARE(fade->geometry(), window.rect());
        QVERIFY(fade->opacity() > 0.0);
        // Searches the window again because the overlay is removed when its fade ends, which
        // leaves the fade pointer unusable.
        QTRY_VERIFY(!window.findChild<ThemeCrossFade *>());
        // Choosing the same look again covers nothing.
        provider.toggleTheme(true);
        QVERIFY(!window.findChild<ThemeCrossFade *>());
    }

    void dropdownRowsArePaddedAndTintOnHover_data()
    {
        // Two rows cover both motion settings and both directions without running all four
        // combinations.
        QTest::addColumn<bool>("motion");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("motion, left to right") << true << Qt::LeftToRight;
        QTest::newRow("reduced motion, right to left") << false << Qt::RightToLeft;
    }
    void dropdownRowsArePaddedAndTintOnHover()
    {
        QFETCH(bool, motion);
        QFETCH(Qt::LayoutDirection, direction);
        setMotion(motion);
        QListWidget list;
        list.setLayoutDirection(direction);
        // setItemDelegate does not take ownership, so the list is made the delegate's parent to
        // delete it.
        auto *delegate = new DropdownRowDelegate(&list);
        list.setItemDelegate(delegate);
        list.addItem(QStringLiteral("Ahmad Karimi"));
        list.addItem(QStringLiteral("Zahra Noori"));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.visualItemRect(list.item(0)).height(), 48);

        // The text keeps 16 clear of the row's start edge.
        const QImage image = WidgetTestSupport::grabImage(list.viewport());
        // This point lies inside the 16 pixels kept clear of text and halfway down the 48 pixel
        // row, so it shows plain background.
        const QColor background = image.pixelColor(2, 24);
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 4; y < 44; ++y)
                if (image.pixelColor(x, y) != background) {
                    // Columns are scanned from left to right, so first keeps the leftmost column
                    // with ink and last ends at the rightmost.
                    if (first < 0)
                        first = x;
                    last = x;
                }
        QVERIFY(first >= 0);
        // The start edge is the left one here and the right one otherwise: in an image 300 wide, a
        // last column of 283 leaves 300 - 1 - 283 = 16. Up to 20 is accepted, as a glyph's ink may
        // begin a little inside its box.
        if (direction == Qt::LeftToRight)
            QVERIFY2(first >= 16 && first <= 20, qPrintable(QString::number(first)));
        else
            QVERIFY2(image.width() - 1 - last >= 16 && image.width() - 1 - last <= 20,
                     qPrintable(QString::number(last)));

        // From the first row to the second: the first fades out as the second fades in.
        QTest::mouseMove(list.viewport(), list.visualItemRect(list.item(0)).center());
        // Row 0 must be registered as hovered before the mouse moves on, or there would be no
        // change from one row to another to test.
        QTRY_COMPARE(delegate->hoveredRow(), 0);
        QTest::mouseMove(list.viewport(), list.visualItemRect(list.item(1)).center());
        QTRY_COMPARE(delegate->hoveredRow(), 1);
        if (motion) {
            QVERIFY(delegate->isAnimating());
            QTRY_COMPARE(delegate->hoverAmount(1), 1.0);
        } else {
            QVERIFY(!delegate->isAnimating());
            QCOMPARE(delegate->hoverAmount(1), 1.0);
        }
        QVERIFY(delegate->backgroundOf(list.model()->index(1, 0)).alpha() > 0);
        // Row 0 gets no wait of its own, so its tint must be gone by the time row 1 has reached
        // its full amount.
        QCOMPARE(delegate->backgroundOf(list.model()->index(0, 0)).alpha(), 0);
    }
};

QTEST_MAIN(tst_Motion)
#include "tst_motion.moc"
