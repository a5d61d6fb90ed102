/*
 * Exercises the app's transient message bars and its friendly message dialogs on real, exposed
 * windows. Bars take their time from a fake clock installed for the whole run, so a test moves a
 * bar through its display time with advance(), while event loop waits are kept for exposure,
 * animations and dialogs. The helpers search a window's whole object tree, so a bar is found
 * whether it floats on the window or on a dialog opened from it. Colours depend on the
 * application-wide theme, which is set back to light after each test function.
 */
#include "support/fake_clock.h"
#include "support/widget_test_support.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dialog_presenter.h"
#include "widgets/friendly_message_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// findChildren() goes down through dialogs as well, since they are QObject children of the window.
// The visibility filter matters because queued bars already exist as hidden children while they
// wait.
QList<AppMessageBar *> visibleBars(QWidget *window)
{
    QList<AppMessageBar *> out;
    for (AppMessageBar *bar : window->findChildren<AppMessageBar *>())
        if (bar->isVisible())
            out.append(bar);
    return out;
}

// Gives null when no such dialog is visible, so callers verify the result before they use it. A
// dialog that is closed but not yet destroyed is passed over.
FriendlyMessageDialog *openDialog(QWidget *window)
{
    for (auto *d : window->findChildren<FriendlyMessageDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class tst_AppMessage : public QObject
{
    Q_OBJECT
private:
    // One object serves all the tests, so its time runs on from one to the next. The tests count
    // only in steps from the moment a bar is shown, and never from an absolute time.
    FakeClock m_clock;

private Q_SLOTS:
    void initTestCase()
    {
        WidgetTestSupport::prepareApplication();
        Clock::setInstance(&m_clock);
    }
    // Clock holds a plain pointer to a member of this object, so it is taken back before the
    // object is destroyed.
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    // Runs after a failed test too, which matters because QVERIFY and QCOMPARE return early and a
    // restore at the end of a test body would be skipped.
    void cleanup() { AppThemeApplier::apply(ThemeProvider::lightTheme()); }

    void aSecondBarReplacesTheFirstAtOnce()
    {
        QWidget window;
        window.resize(700, 500);
        // The bars are asked for from a nested widget but looked up from the window, so
        // replacement has to work for the window and not just for the widget passed in.
        auto *inner = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        AppMessage::snackBar(inner, AppMessageKind::success, QStringLiteral("Saved"));
        QCOMPARE(visibleBars(&window).size(), 1);
        // With the first bar shown at 0, the second comes at 1000. The first would have ended at
        // 4000 and the second ends at 5000, and the steps below stop at 4000, 4999 and 5000.
        m_clock.advance(1000);
        AppMessage::snackBar(inner, AppMessageKind::error, QStringLiteral("Sync failed"),
                             QStringLiteral("Check the connection"));
        const QList<AppMessageBar *> bars = visibleBars(&window);
        // Checked with no event loop turn in between: the first bar must be out of sight by the
        // time snackBar() returns, not after a leaving animation.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->objectName(), QStringLiteral("appMessageBar"));
        QCOMPARE(bars.first()->kind(), AppMessageKind::error);
        QCOMPARE(bars.first()->text(), QStringLiteral("Sync failed\nCheck the connection"));

        // The new bar has its own 4 seconds: the first bar's time running out changes nothing.
        m_clock.advance(3000);
        QCOMPARE(visibleBars(&window).size(), 1);
        m_clock.advance(999);
        QCOMPARE(visibleBars(&window).size(), 1);
        m_clock.advance(1);
        QCOMPARE(visibleBars(&window).size(), 0);
        // Running out of time only hides the bar and leaves its deletion pending. Nothing here
        // turns the event loop, so the deferred deletes are delivered by hand before checking that
        // no bar is left in the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.findChildren<AppMessageBar *>().isEmpty());
    }

    void aBarShownBeforeTheWindowIsReplacedToo()
    {
        // A screen may report an outcome while its window is still being built.
        QWidget window;
        window.resize(600, 400);
        // Under a window not yet shown isVisible() is false for both bars. A replacement that
        // looked only at visible bars would miss the first one, and both would appear at show().
        AppMessage::snackBar(&window, AppMessageKind::info, QStringLiteral("Loading"));
        AppMessage::snackBar(&window, AppMessageKind::error, QStringLiteral("Failed"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<AppMessageBar *> bars = visibleBars(&window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->text(), QStringLiteral("Failed"));
        // The clock has not moved since the bars were made, so one full display time ends the
        // remaining one even though it was created before the window was shown.
        m_clock.advance(AppMessage::kDisplayMs);
        QCOMPARE(visibleBars(&window).size(), 0);
    }

    // The console's bars queue: each waits until the one before has had its four seconds.
    void queuedBarsFollowOneAnother()
    {
        QWidget window;
        window.resize(400, 600);
        window.show();
        AppMessage::queue(&window, AppMessageKind::info, "first");
        // The last argument asks for centred text, which is checked on the label once this bar has
        // its turn.
        AppMessage::queue(&window, AppMessageKind::error, "second", true);
        QCOMPARE(AppMessage::shownText(&window), QString("first"));
        // The list holds only the bars still waiting; the one on show is reported by shownText()
        // alone.
        QCOMPARE(AppMessage::queuedTexts(&window), QStringList({"second"}));
        QCOMPARE(visibleBars(&window).size(), 1);
        m_clock.advance(3999);
        QCOMPARE(AppMessage::shownText(&window), QString("first"));
        // At exactly 4000 the first bar ends and the second takes its place within the same
        // advance(), with no gap in which no bar is shown.
        m_clock.advance(1);
        QCOMPARE(AppMessage::shownText(&window), QString("second"));
        QCOMPARE(visibleBars(&window).size(), 1);
        QCOMPARE(visibleBars(&window).first()->kind(), AppMessageKind::error);
        QVERIFY(visibleBars(&window).first()->findChild<QLabel *>("appMessageText")->alignment() &
                Qt::AlignHCenter);
        // The second bar's time counts from its turn at 4000, not from when it was queued at 0, so
        // it ends at 8000. With nothing left to show, the text is empty.
        m_clock.advance(4000);
        QCOMPARE(AppMessage::shownText(&window), QString());
    }

    // The bar before a queued one goes without its time running out: the queue goes on.
    void queueGoesOnWhenTheBarBeforeIsGone_data()
    {
        QTest::addColumn<bool>("deleteTheBar"); // else the sheet it floats over is deleted
        QTest::newRow("sheet deleted") << false;
        QTest::newRow("bar deleted") << true;
    }
    void queueGoesOnWhenTheBarBeforeIsGone()
    {
        QFETCH(bool, deleteTheBar);
        QWidget window;
        window.resize(600, 700);
        auto *screen = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new BottomSheet(screen);
        // In one row the test deletes the sheet itself. The guard then becomes null and the delete
        // at the end does nothing; in the other row it removes the sheet that is still open.
        QPointer<BottomSheet> guard(sheet);
        presentDialog(sheet);
        QTRY_VERIFY(sheet->isVisible());
        AppMessage::queue(screen, AppMessageKind::info, "over the sheet");
        AppMessage::queue(screen, AppMessageKind::info, "next");
        // Only the first bar is visible here, as the second is still waiting, so value(0) is
        // surely the bar in front of the queue.
        if (deleteTheBar)
            delete visibleBars(&window).value(0);
        else
            delete sheet;
        QCoreApplication::processEvents();
        // A bar whose sheet is deleted moves to the window and keeps its turn, so its time must
        // still run out. A deleted bar has no time left to wait for, and the next one must come up
        // without the clock moving.
        if (!deleteTheBar)
            m_clock.advance(AppMessage::kDisplayMs);
        QCOMPARE(AppMessage::shownText(&window), QString("next"));
        m_clock.advance(AppMessage::kDisplayMs);
        delete guard;
    }

    // A window closed while bars wait for their turn takes them along and shows nothing more.
    void windowClosedWithBarsWaiting()
    {
        // Held by pointer so that the window can be destroyed in the middle of the test, while two
        // bars still wait.
        auto window = std::make_unique<QWidget>();
        window->resize(400, 600);
        window->show();
        AppMessage::queue(window.get(), AppMessageKind::info, "first");
        AppMessage::queue(window.get(), AppMessageKind::info, "second");
        AppMessage::queue(window.get(), AppMessageKind::info, "third");
        QList<QPointer<AppMessageBar>> bars;
        for (AppMessageBar *bar : window->findChildren<AppMessageBar *>())
            bars.append(bar);
        // Waiting bars are already children of the window, so all three are found although only
        // one is on show.
        QCOMPARE(bars.size(), 3);
        window.reset();
        QCoreApplication::processEvents();
        // Moves the clock past the end of the first bar's time after the window is gone, so that a
        // turn still scheduled for the destroyed bars would come due here.
        m_clock.advance(AppMessage::kDisplayMs);
        for (const auto &bar : bars)
            QVERIFY(!bar);
    }

    void barFloatsAtTheBottomAndFollowsResizes()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::info, QStringLiteral("Hello"), QString());
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Hello")); // no line break for an empty next step
        // QRect::bottom() is top + height - 1, hence the extra 1 beside the margin of 16: in a
        // window 300 high the bar's last row is 283.
        QCOMPARE(bar->geometry().bottom(), window.height() - 16 - 1);
        QCOMPARE(bar->width(), 400 - 32);
        window.resize(1000, 600);
        QCOMPARE(bar->geometry().bottom(), 600 - 16 - 1);
        // The bar keeps 16 free on both sides up to a width of 560. At 400 it is 368 wide; at 1000
        // it would be 968 and is held at 560.
        QCOMPARE(bar->width(), 560);
        // A bar 560 wide in 1000 runs from 220 to 779, and QRect::center() rounds the middle down
        // to 499.
        QCOMPARE(bar->geometry().center().x(), 500 - 1);
        m_clock.advance(AppMessage::kDisplayMs);
    }

    // A refused form's warning covered its submit button at the window's bottom.
    void barFloatsAboveTheButtonItMustNotCover_data()
    {
        QTest::addColumn<int>("buttonTop");
        QTest::addColumn<bool>("raised");
        // The button covers rows 240 to 289, and a bar at its usual place would end at 283, on top
        // of it. Raised, it ends 16 above the button, at 223.
        QTest::newRow("button at the bottom") << 240 << true;
        // This button ends at row 59, far from the bar, so the mark on it must not move the bar
        // from its usual place.
        QTest::newRow("button at the top") << 10 << false;
    }
    void barFloatsAboveTheButtonItMustNotCover()
    {
        QFETCH(int, buttonTop);
        QFETCH(bool, raised);
        QWidget window;
        window.resize(400, 300);
        auto *page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 300);
        auto *submit = new QPushButton(QStringLiteral("Create"), page);
        submit->setGeometry(16, buttonTop, 368, 50);
        // The property marks a widget that bars must keep clear of. It is set on a button nested
        // in a page, so the search for it has to go below the window's direct children.
        submit->setProperty(AppMessage::kAvoidProperty, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::warning, QStringLiteral("Enter the amount"));
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        // The animation ends as the event loop turns, without the fake clock moving, so waiting
        // for the bar to come to rest uses up none of its display time.
        QTRY_VERIFY(!bar->isAnimating());
        QVERIFY(!bar->geometry().intersects(submit->geometry()));
        if (raised)
            QCOMPARE(bar->geometry().bottom(), buttonTop - 16 - 1);
        else
            QCOMPARE(bar->geometry().bottom(), window.height() - 16 - 1);
        m_clock.advance(AppMessage::kDisplayMs);
    }

    void aBarShownWhileASheetIsOpenFloatsOverTheSheet()
    {
        QWidget window;
        window.resize(600, 700);
        auto *screen = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new BottomSheet(screen);
        auto *content = new QLabel(QStringLiteral("Contacts"));
        // Gives the sheet enough height for the whole bar to lie on it, which the contains() check
        // below needs.
        content->setFixedHeight(300);
        sheet->column()->addWidget(content);
        QPointer<BottomSheet> guard(sheet);
        presentDialog(sheet);
        QTRY_VERIFY(sheet->isVisible());

        AppMessage::snackBar(screen, AppMessageKind::error,
                             QStringLiteral("Could not open this link. Please try again."));
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        // On the sheet, which covers the window's lower part, not on the window beneath it.
        QCOMPARE(bar->window(), sheet);
        // The bar's geometry is relative to the sheet and the expected place is relative to the
        // window, so both are compared in screen coordinates.
        const QRect onScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        QVERIFY(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size()).contains(onScreen));
        QCOMPARE(onScreen.bottom(), window.mapToGlobal(QPoint(0, window.height() - 17)).y());
        QCOMPARE(onScreen.width(), 560);
        // Looks at the painted pixels, because a bar with the right parent and geometry could
        // still be hidden under the sheet's own content. The sample lies 4 below the bar's top
        // edge, at the middle of its width.
        const QImage drawn = WidgetTestSupport::grabImage(sheet);
        QCOMPARE(drawn.pixelColor(bar->geometry().topLeft() + QPoint(bar->width() / 2, 4)),
                 AppMessage::barBackground(AppMessageKind::error));

        // The sheet closes before the bar's time is up: the bar stays, over the window.
        m_clock.advance(1000);
        // The bar must already be on the window when reject() returns, and it must be the same
        // object, not a new one with the same text.
        sheet->reject();
        QCOMPARE(visibleBars(&window).value(0), bar);
        QCOMPARE(bar->window(), &window);
        QCOMPARE(bar->geometry().bottom(), window.height() - 17);
        // Moving to the window does not restart the display time: the 1000 already passed counts,
        // and only the rest is left to run.
        m_clock.advance(AppMessage::kDisplayMs - 1000);
        QVERIFY(visibleBars(&window).isEmpty());
        delete guard;
    }

    // A dialog goes while a dialog opened from it is still open (a tap outside both), with a
    // bar over the inner one: the bar stays, over the window, for the rest of its time.
    void aBarOverADialogOpenedFromAnotherOutlivesBoth()
    {
        QWidget window;
        window.resize(600, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *outer = new QDialog(&window);
        outer->resize(400, 500);
        presentDialog(outer);
        // The inner dialog is a child of the outer one, so deleting the outer destroys both, and
        // the bar with them unless it is moved to the window first.
        auto *inner = new QDialog(outer);
        inner->resize(300, 300);
        presentDialog(inner);
        QTRY_VERIFY(inner->isVisible());
        AppMessage::snackBar(inner, AppMessageKind::info, QStringLiteral("Time set."));
        QPointer<AppMessageBar> bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        QCOMPARE(bar->window(), inner);

        delete outer;
        QVERIFY(bar);
        QCOMPARE(visibleBars(&window), QList<AppMessageBar *>{bar.data()});
        QCOMPARE(bar->window(), &window);
        // Lets events posted during the teardown arrive, as a late one could still move or hide
        // the bar after the first checks passed.
        QCoreApplication::processEvents();
        QCOMPARE(bar->window(), &window);
        QVERIFY(bar->isVisible());
        m_clock.advance(AppMessage::kDisplayMs);
        QTRY_VERIFY(visibleBars(&window).isEmpty());
    }

    void barColoursByKindAndTheme()
    {
        // These are the light theme's colours, so the checks have to come before the dark theme is
        // applied below.
        QCOMPARE(AppMessage::barBackground(AppMessageKind::success).rgba(), 0xFFE9F7EFu);
        QCOMPARE(AppMessage::barBackground(AppMessageKind::warning).rgba(), 0xFFFDF3E6u);
        QCOMPARE(AppMessage::barIconColour(AppMessageKind::error).rgba(), 0xFFDC2626u);
        AppThemeApplier::apply(ThemeProvider::darkTheme());
        const QColor accent = AppMessage::accentColour(AppMessageKind::error);
        const QColor icon = AppMessage::barIconColour(AppMessageKind::error);
        QVERIFY(icon.lightness() > accent.lightness());
        // 32 % of the way towards white.
        QCOMPARE(icon.red(), qRound(0xDC + (255 - 0xDC) * 0.32));
        QCOMPARE(icon.green(), qRound(0x26 + (255 - 0x26) * 0.32));
        // Accent at 0.18 over the dark surface 0xFF1E293B.
        const QColor bg = AppMessage::barBackground(AppMessageKind::error);
        // The tint is blended into the surface colour beforehand and not left translucent, so page
        // content under the floating bar does not show through.
        QCOMPARE(bg.alpha(), 255);
        // Red is 220 * 0.18 + 30 * 0.82 = 64.2, so 64; blue is 38 * 0.18 + 59 * 0.82 = 55.22, so
        // 55.
        QCOMPARE(bg.red(), qRound(0xDC * 0.18 + 0x1E * 0.82));
        QCOMPARE(bg.blue(), qRound(0x26 * 0.18 + 0x3B * 0.82));

        QWidget window;
        window.resize(480, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::error, QStringLiteral("Sync failed"),
                             QStringLiteral("Check the connection and try again"));
        WidgetTestSupport::saveScreenshot(&window, "app_message_bar_dark");
        m_clock.advance(AppMessage::kDisplayMs);
    }

    void barMirrorsInRightToLeft()
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.setLocale(QLocale(QLocale::Persian, QLocale::Afghanistan));
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::warning,
                             QString::fromUtf8("همگام‌سازی انجام نشد"),
                             QString::fromUtf8("اتصال اینترنت را بررسی کنید"));
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        auto *icon = bar->findChild<QLabel *>("appMessageIcon");
        auto *text = bar->findChild<QLabel *>("appMessageText");
        QVERIFY(icon->geometry().left() > text->geometry().left()); // icon at the right, the start
        QVERIFY(icon->geometry().right() > bar->width() - 40);
        WidgetTestSupport::saveScreenshot(&window, "app_message_bar_rtl");

        window.setLayoutDirection(Qt::LeftToRight);
        AppMessage::snackBar(&window, AppMessageKind::success, QStringLiteral("Client saved"),
                             QStringLiteral("It will sync when online"));
        // The second snackBar() replaced the first bar, so the bar and its icon are looked up
        // again; the earlier pointers belong to the bar that is going away.
        bar = visibleBars(&window).value(0);
        icon = bar->findChild<QLabel *>("appMessageIcon");
        QVERIFY(icon->geometry().left() < 40);
        WidgetTestSupport::saveScreenshot(&window, "app_message_bar_ltr");
        m_clock.advance(AppMessage::kDisplayMs);
    }

    // A label reads a text in the order of its first letter: a Dari message that begins with
    // "PDF" printed as ".با موفقیت ذخیره شد PDF" on a right-to-left screen.
    void barTextReadsInTheScreensOrder_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("afterTheSwitch"); // after the screen's direction turned
        // isRightToLeft() goes by the first strongly directional letter, here the P, so the bare
        // message would count as left to right. The label's text must therefore differ from the
        // message on a right-to-left screen.
        QTest::newRow("dari text beginning with a latin word")
            << Qt::RightToLeft << QString::fromUtf8("PDF با موفقیت ذخیره شد.") << true << false;
        // A wholly English message keeps its own order on either screen, so both expectations are
        // false.
        QTest::newRow("english notice on a dari screen")
            << Qt::RightToLeft << QStringLiteral("Offices close early.") << false << false;
        QTest::newRow("dari text on an english screen")
            << Qt::LeftToRight << QString::fromUtf8("PDF با موفقیت ذخیره شد.") << false << true;
    }
    void barTextReadsInTheScreensOrder()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, message);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, afterTheSwitch);
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppMessage::snackBar(&window, AppMessageKind::success, message);
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        // Whatever the label needs to set its reading order stays inside the label: text() gives
        // back the message exactly as it was passed, before and after the switch.
        QCOMPARE(bar->text(), message);
        // QLabel lays a plain text out in the direction QString::isRightToLeft gives it.
        QCOMPARE(bar->findChild<QLabel *>("appMessageText")->text().isRightToLeft(), rightToLeft);
        // The order follows the screen when the language changes with the bar up.
        window.setLayoutDirection(direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
        QCOMPARE(bar->findChild<QLabel *>("appMessageText")->text().isRightToLeft(), afterTheSwitch);
        QCOMPARE(bar->text(), message);
        m_clock.advance(AppMessage::kDisplayMs);
    }

    void theBarsButtonRunsItsActionAndClosesTheBar()
    {
        QWidget window;
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int runs = 0;
        AppMessage::snackBarWithAction(&window, AppMessageKind::success, QStringLiteral("PDF saved"),
                                       QStringLiteral("/home/user/Documents"),
                                       QStringLiteral("Open folder"), [&runs] { ++runs; });
        AppMessageBar *bar = visibleBars(&window).value(0);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("PDF saved\n/home/user/Documents"));
        auto *button = bar->findChild<AppButton *>("appMessageAction");
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->label(), QStringLiteral("Open folder"));
        // The button's geometry is relative to the bar, so it is shifted by the bar's position to
        // compare the two in the window's coordinates.
        QVERIFY(bar->geometry().contains(button->geometry().translated(bar->pos())));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        // The click itself starts the bar's leaving, as the clock has not moved since the bar was
        // shown.
        QCOMPARE(bar->phase(), AppMessageBar::Phase::leaving);
        m_clock.advance(AppMessage::kDisplayMs);
    }

    void codeDialogTitlePerLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ok");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "Device limit reached"
                                 << "OK";
        QTest::newRow("Dari") << QLocale(QLocale::Persian, QLocale::Afghanistan)
                              << QString::fromUtf8("سقف دستگاه\u200Cها تکمیل است")
                              << QString::fromUtf8("باشه");
        QTest::newRow("Pashto") << QLocale(QLocale::Pashto, QLocale::Afghanistan)
                                << QString::fromUtf8("د وسیلو حد پوره شوی")
                                << QString::fromUtf8("سمه ده");
    }
    void codeDialogTitlePerLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, title);
        QFETCH(QString, ok);
        QWidget window;
        window.setLocale(locale);
        window.setLayoutDirection(locale.textDirection());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A QCoro task starts running when it is called, so the dialog is already open when this
        // returns and can be looked up at once.
        QCoro::Task<bool> task = AppMessage::showForCodeOrFallback(
            &window, QStringLiteral("DEVICE_LIMIT_REACHED"), QStringLiteral("ignored"));
        FriendlyMessageDialog *dialog = openDialog(&window);
        QVERIFY(dialog);
        QVERIFY(!task.isReady()); // completes only when the dialog is closed
        QCOMPARE(dialog->findChild<QLabel *>("friendlyMessageTitle")->text(), title);
        QVERIFY(dialog->findChild<QWidget *>("friendlyMessageNextStep"));
        auto *okButton = dialog->findChild<QPushButton *>("friendlyMessageOk");
        QCOMPARE(okButton->text(), ok);
        QCOMPARE(dialog->layoutDirection(), locale.textDirection()); // follows the screen
        if (locale.language() == QLocale::Persian)
            WidgetTestSupport::saveScreenshot(dialog, "friendly_message_dialog_fa");
        QTest::mouseClick(okButton, Qt::LeftButton);
        QTRY_VERIFY(task.isReady());
        // True tells that the code had a dialog of its own; an unknown code gives false. The task
        // is already finished, so waitFor() returns without waiting.
        QCOMPARE(QCoro::waitFor(task), true);
    }

    void aTapOutsideTheDialogClosesIt()
    {
        QWidget window;
        window.resize(600, 400);
        auto *content = new QPushButton(QStringLiteral("behind"), &window);
        int behindClicks = 0;
        connect(content, &QPushButton::clicked, [&] { ++behindClicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoro::Task<void> task =
            AppMessage::dialog(&window, FriendlyMessage{"Title", "Text", "", AppMessageKind::info});
        QVERIFY(openDialog(&window));
        auto *barrier = window.findChild<QWidget *>("modalBarrier");
        QVERIFY(barrier && barrier->isVisible());
        QCOMPARE(barrier->geometry(), window.rect());
        // The window's content cannot be reached; the tap closes the dialog instead.
        QCOMPARE(window.childAt(content->geometry().center()), barrier);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, content->geometry().center());
        // The tap that closes the dialog is used up by the barrier and not passed on to the button
        // under it.
        QCOMPARE(behindClicks, 0);
        QTRY_VERIFY(task.isReady());
        // The barrier and the dialog may outlive the finished task by a few event loop turns, so
        // their removal is waited for.
        QTRY_VERIFY(!window.findChild<QWidget *>("modalBarrier"));
        QTRY_VERIFY(!window.findChild<FriendlyMessageDialog *>());
    }

    void unknownCodeShowsTheGenericDialog()
    {
        QWidget window;
        window.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoro::Task<bool> task = AppMessage::showForCodeOrFallback(
            &window, QStringLiteral("RATE_LIMITED"), QStringLiteral("SocketException: reset"));
        FriendlyMessageDialog *dialog = openDialog(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("friendlyMessageTitle")->text(),
                 QStringLiteral("Something went wrong"));
        // The fallback text passed in is a technical one, and the dialog shows the general wording
        // in its place.
        QCOMPARE(dialog->findChild<QLabel *>("friendlyMessageText")->text(),
                 QStringLiteral("The operation could not be completed. Please try again."));
        QVERIFY(!dialog->findChild<QWidget *>("friendlyMessageNextStep")); // no next-step box
        QCOMPARE(dialog->message().kind, AppMessageKind::error);
        // Escape closes it as well.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(task.isReady());
        // False marks that no dialog belongs to this code, even though the user was shown the
        // generic one and closed it.
        QCOMPARE(QCoro::waitFor(task), false);
    }
};

QTEST_MAIN(tst_AppMessage)
#include "tst_app_message.moc"
