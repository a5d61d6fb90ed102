/*
 * Drives the admin dashboard screen end to end with Qt Test: a fake HTTP service supplies the
 * answers, the providers load them, and the checks read the widgets the screen builds. Before each
 * test the service starts, an admin signs in and a fake clock is installed; a test then sets the
 * service's replies and only afterwards opens the screen, because opening starts the loads.
 * Widgets are found by object name, so those names are part of what is tested. Provider state
 * arrives before the page is rebuilt from it, so many checks poll instead of comparing once.
 * Clock, theme, dialog answerer and key store are shared by the whole process and must not leak
 * from one test into the next.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/admin_dashboard_screen.h"
#include "admin/widgets/stat_card.h"
#include "config/app_config.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "providers/theme_provider.h"
#include "utils/app_colors.h"
#include "security/secure_store.h"
#include "support/admin_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace admin;

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");

// Builds the health reply in the nesting the provider reads, data then health. The CPU figure is a
// QVariant so that a test can pass a fraction such as 69.6 as well as a whole number. The default
// connections and memory stay under the values that later tests expect to be drawn red, so a test
// changes only the figure it is about.
QVariantMap health(const QVariant &cpu, const QString &status, int connections = 4, int memory = 45)
{
    return {{"success", true},
            {"data", QVariantMap{{"health", QVariantMap{{"cpu_usage", cpu},
                                                        {"memory_usage", memory},
                                                        {"disk_usage", 10},
                                                        {"active_connections", connections},
                                                        {"response_time", 90},
                                                        {"last_update", "2026-01-01T10:00:00Z"},
                                                        {"server_status", status}}}}}};
}
// A key store whose deletes fail, as a locked or broken keyring does.
class RemoveFailsBackend final : public SecureStorageBackend
{
public:
    QCoro::Task<bool> probeAvailable() override { co_return true; }
    // An absent key gives nullopt, which stays distinct from a key stored with an empty string.
    // One branch must name the optional type, since nullopt and QString have no common type of
    // their own.
    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        co_return m_entries.contains(key) ? std::optional<QString>(m_entries.value(key))
                                          : std::nullopt;
    }
    QCoro::Task<void> write(const QString &key, const QString &value) override
    {
        m_entries.insert(key, value);
        co_return;
    }
    // The co_return after the throw is never reached, but it makes this function a coroutine.
    // Without it the exception would leave the plain call itself; with it the exception is kept in
    // the task and raised where the caller awaits it.
    QCoro::Task<void> remove(const QString &) override
    {
        throw std::runtime_error("keyring refused the delete");
        co_return;
    }

private:
    QMap<QString, QString> m_entries;
};
} // namespace

// The admin console's home against the test service, on a fake clock.
class tst_AdminDashboard : public AdminFixture
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // Owned here and handed on as raw pointers: the two-factor provider to the admin provider, the
    // other three to the screen. Each test's screen is a local, so it is gone before cleanup()
    // destroys what it points to.
    std::unique_ptr<admin::TwoFactorProvider> m_twoFactor;
    std::unique_ptr<AdminProvider> m_admin;
    std::unique_ptr<NotificationProvider> m_notices;
    std::unique_ptr<SystemProvider> m_system;

    // Creates and shows the screen at a phone width unless told otherwise. Locale, direction and
    // size are set before show(), so the first layout already has them. Returns null if the window
    // is not exposed within Qt's default wait.
    std::unique_ptr<AdminDashboardScreen> open(int width = 420,
                                               const QLocale &locale = QLocale(QLocale::English))
    {
        auto screen = std::make_unique<AdminDashboardScreen>(m_admin.get(), m_notices.get(),
                                                             m_system.get());
        screen->setLocale(locale);
        // Setting the locale does not turn the layout round, so the direction is derived from it:
        // fa_AF gives right to left, en_US left to right.
        screen->setLayoutDirection(locale.textDirection());
        screen->resize(width, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen;
    }
    // The three start-up loads have answered.
    bool settled()
    {
        // Polls the providers, not the widgets, so a caller must still wait for the page to catch
        // up. A health record has to be present for this to become true; tests that fail or hold
        // back the first health answer therefore wait on the statistics alone.
        return QTest::qWaitFor([this] {
            return m_admin->dashboardStats().has_value() && m_system->health().has_value();
        });
    }
    // A missing label reads as an empty string, the same as a label without text. Where the
    // difference matters, a test looks the label up itself.
    QString text(QWidget *screen, const char *name)
    {
        auto *l = screen->findChild<QLabel *>(name);
        return l ? l->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so that settings and data of the real
        // user are not touched.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // The order matters: the service must run and know the account before the sign-in, and the
    // two-factor provider must exist before the admin provider that receives it. The fake clock is
    // in place before any screen opens, so the screen's refresh timer counts fake time.
    void init()
    {
        startService();
        m_service->addAdmin(kUser, kPassword, "Root Admin", "root@example.com");
        m_twoFactor = std::make_unique<admin::TwoFactorProvider>();
        m_admin = std::make_unique<AdminProvider>(m_twoFactor.get());
        m_notices = std::make_unique<NotificationProvider>();
        m_system = std::make_unique<SystemProvider>();
        QVERIFY(awaitTask(m_admin->login(kUser, kPassword)).success);
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
        Clock::setInstance(m_clock.get());
    }

    // Takes things down against the order of init(). The theme and the dialog answerer are put
    // back here because init() does not set them, and the next test would otherwise start dark or
    // with its dialogs accepted.
    void cleanup()
    {
        // The global pointer is cleared before the clock it points to is destroyed; the other way
        // round, anything asking for the time in between would use a dead object.
        Clock::setInstance(nullptr);
        m_clock.reset();
        m_system.reset();
        m_notices.reset();
        m_admin.reset();
        m_twoFactor.reset();
        stopService();
        setDialogAnswerer({});
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }

    // The health values sit just inside what counts as healthy: 84 % memory and 19 connections
    // still give the all-systems badge, while 85 and 20 are faults in healthyStatusOverARedFigure.
    // The CPU figure is rounded, 69.6 to 70. The page is opened with the English locale, yet
    // Persian digits are expected, so they do not follow the widget's locale.
    void showsTheServiceFigures()
    {
        m_service->addAccountant("0700000001", "pw", {{"status", "pending"}, {"full_name", "P"}});
        m_service->on("GET", "/api/admin/health", FakeReply::json(health(69.6, "healthy", 19, 84)));
        auto screen = open();
        QVERIFY(settled());
        QTRY_COMPARE(screen->findChild<StatCard *>("adminStatAccountants")->shownValue(), QString("1"));
        // The figures in the Persian digits of the page; the statistic cards keep Western ones.
        QCOMPARE(text(screen.get(), "adminFigureCpu-value"), QString("۷۰%"));
        QCOMPARE(text(screen.get(), "adminFigureMemory-value"), QString("۸۴%"));
        QCOMPARE(text(screen.get(), "adminFigureDatabase-value"), QString("۱۹"));
        QVERIFY(screen->findChild<QLabel *>("adminAllSystemsBadge"));
        // The status line appears only beside a status that is not accepted as healthy, so it must
        // be absent here.
        QVERIFY(!screen->findChild<QLabel *>("adminServerStatusLine"));
        QVERIFY(text(screen.get(), "adminGreeting").contains("Root Admin"));
        // The pending registration shows as the one activity row, and in the badge.
        QTRY_VERIFY(screen->findChild<QWidget *>("adminPendingRegistrationRow"));
        QCOMPARE(text(screen.get(), "adminDashboardBadge"), QString("۱"));
        QCOMPARE(screen->findChild<QWidget *>("adminPendingRegistrationRow")
                     ->findChild<QLabel *>("activitySubtitle")
                     ->text(),
                 QString("۱ صراف جدید"));
        // The spy is made before the click, since it records only what is emitted after it exists.
        QSignalSpy routes(screen.get(), &AdminDashboardScreen::routeRequested);
        auto *row = screen->findChild<QWidget *>("adminPendingRegistrationRow");
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(routes.takeFirst().at(0).toString(), QString("/admin-notifications"));
    }

    // The badge stops at 99+, so 100 unread shows as ۹۹+ while the statistic card still gives the
    // full 100. With 0 the badge label exists but is hidden and empty, and both the registration
    // row and the recent activity section are left out.
    void unreadCounts_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("row");
        QTest::newRow("0") << 0 << "" << false;
        QTest::newRow("5") << 5 << "۵" << true;
        QTest::newRow("100") << 100 << "۹۹+" << true;
    }
    void unreadCounts()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        QFETCH(bool, row);
        // Only the unread count is set and no accountant is added, which shows that the row and
        // the badge follow the notice statistics.
        m_service->on("GET", "/api/admin/notifications/admin-notifications/stats",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"stats", QVariantMap{{"unread_notifications", unread}}}}}}));
        auto screen = open();
        QVERIFY(settled());
        // Waited for separately because settled() does not look at the notice count.
        QTRY_COMPARE(m_notices->unreadSystemCount(), unread);
        // The page is built again once per burst of notices, a turn after the last.
        QTRY_COMPARE(screen->findChild<StatCard *>("adminStatNotices")->shownValue(), QString::number(unread));
        // Asks whether the badge would show within the screen, apart from whether the window
        // itself is visible at that moment.
        QCOMPARE(screen->findChild<QLabel *>("adminDashboardBadge")->isVisibleTo(screen.get()),
                 !badge.isEmpty());
        QCOMPARE(text(screen.get(), "adminDashboardBadge"), badge);
        QCOMPARE(screen->findChild<QWidget *>("adminPendingRegistrationRow") != nullptr, row);
        QCOMPARE(screen->findChild<QWidget *>("adminRecentActivity") != nullptr, row);
    }

    // The status is compared with regard to case: "Healthy" is not "healthy", so it counts as a
    // fault even though its figures are good, and the status line repeats the service's word. With
    // no record at all the line says نامشخص (not specified) and the figures show a dash.
    void unhealthyAndMissingHealth_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("Healthy written with a capital") << true;
        QTest::newRow("no health record") << false;
    }
    void unhealthyAndMissingHealth()
    {
        QFETCH(bool, answered);
        m_service->on("GET", "/api/admin/health",
                      answered ? FakeReply::json(health(10, "Healthy"))
                               : FakeReply::json(QVariantMap{{"success", false}}, 500));
        auto screen = open();
        // Not settled(), because in the second row no health record ever arrives and that wait
        // would run out.
        QTRY_VERIFY(m_admin->dashboardStats().has_value());
        QTRY_VERIFY(screen->findChild<QLabel *>("adminServerStatusLine"));
        QCOMPARE(text(screen.get(), "adminServerStatusLine"),
                 QString("وضعیت سرور: ") + (answered ? "Healthy" : "نامشخص"));
        QCOMPARE(text(screen.get(), "adminHealthBadge"), QString("مشکل"));
        QVERIFY(!screen->findChild<QLabel *>("adminAllSystemsBadge"));
        QCOMPARE(text(screen.get(), "adminFigureCpu-value"), answered ? QString("۱۰%") : QString("-"));
    }

    // One rule for the chip and the figures: a "healthy" status over a figure drawn red is no
    // health (the figure says what is wrong; no status line repeats the service's word).
    void healthyStatusOverARedFigure_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("redFigure");
        QTest::newRow("CPU 86 %") << health(86, "healthy") << "adminFigureCpu-value";
        // The status "online" passes as healthy too: the test expects no status line for this row,
        // so the fault comes from the memory figure alone.
        QTest::newRow("memory 85 %") << health(10, "online", 4, 85) << "adminFigureMemory-value";
        QTest::newRow("20 connections") << health(10, "healthy", 20) << "adminFigureDatabase-value";
    }
    void healthyStatusOverARedFigure()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, redFigure);
        m_service->on("GET", "/api/admin/health", FakeReply::json(record));
        auto screen = open();
        QVERIFY(settled());
        QTRY_COMPARE(text(screen.get(), "adminHealthBadge"), QString("مشکل"));
        // The figure's words are the red of a fault, in the shade that reads on the card.
        const QString red =
            AppColors::textShadeOf(QColor(0xFFEF4444), AppThemeApplier::current().brightness).name();
        QVERIFY(screen->findChild<QLabel *>(redFigure)->styleSheet().contains(red, Qt::CaseInsensitive));
        QVERIFY(!screen->findChild<QLabel *>("adminAllSystemsBadge"));
        QVERIFY(!screen->findChild<QLabel *>("adminServerStatusLine"));
    }

    // The service stops answering after a healthy read: the badge says "unknown" (not
    // "healthy", not a fault), the old figures stay marked stale; back, a refresh makes it whole.
    void stoppedServiceMakesHealthUnknown()
    {
        m_service->on("GET", "/api/admin/health", FakeReply::json(health(20, "healthy")));
        auto screen = open();
        QVERIFY(settled());
        QTRY_COMPARE(text(screen.get(), "adminHealthBadge"), QString("سالم"));
        // Counts afresh at each call, so the same lambda serves before, during and after the
        // outage. The name prefix limits it to the figure labels; a true flag adds 1 to the sum.
        const auto staleFigures = [&screen] {
            int stale = 0;
            for (QLabel *l : screen->findChildren<QLabel *>())
                stale += l->objectName().startsWith("adminFigure") && l->property("stale").toBool();
            return stale;
        };
        QCOMPARE(staleFigures(), 0);

        // A port with no listener makes the connection itself fail, unlike the 500 reply used
        // elsewhere, where the service does answer.
        AppConfig::setApiHostForTesting(
            QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        awaitTask(screen->refreshData());
        QCOMPARE(text(screen.get(), "adminHealthBadge"), QString("نامعلوم"));
        QVERIFY(screen->findChild<QLabel *>("adminHealthUnanswered"));
        QCOMPARE(text(screen.get(), "adminFigureCpu-value"), QString("۲۰%"));
        // All four figures are marked, not just the CPU checked above: one failed read makes the
        // whole record stale while its last values stay readable.
        QCOMPARE(staleFigures(), 4);
        QVERIFY(!screen->findChild<QLabel *>("adminAllSystemsBadge"));

        // Points the app at the running service again. The healthy reply set at the start still
        // applies, so this refresh must clear the marks.
        m_service->useAsApiHost();
        awaitTask(screen->refreshData());
        QCOMPARE(text(screen.get(), "adminHealthBadge"), QString("سالم"));
        QVERIFY(!screen->findChild<QLabel *>("adminHealthUnanswered"));
        QCOMPARE(staleFigures(), 0);
    }

    // A holder's notice builds the page again only when it changes what the page shows: a
    // health read that answers as before leaves the page's widgets in place (its start only
    // raised the loading flag); new figures or a failed read build it again.
    void rebuildsOnlyForWhatItShows_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("badge");
        QTest::newRow("the same figures") << health(20, "healthy") << 200 << true << "۲۰%" << "سالم";
        QTest::newRow("new figures") << health(30, "healthy") << 200 << false << "۳۰%" << "سالم";
        QTest::newRow("a failed read")
            << QVariantMap{{"success", false}} << 500 << false << "۲۰%" << "نامعلوم";
    }
    // Compares the scroll area's body widget before and after a second health read. The same
    // pointer means the page was left alone, another one that it was rebuilt. The first read
    // always gives 20 %, so in the first row nothing visible changes.
    void rebuildsOnlyForWhatItShows()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(int, status);
        QFETCH(bool, kept);
        QFETCH(QString, cpu);
        QFETCH(QString, badge);
        m_service->on("GET", "/api/admin/health", FakeReply::json(health(20, "healthy")));
        auto screen = open();
        QVERIFY(settled());
        QTRY_COMPARE(text(screen.get(), "adminFigureCpu-value"), QString("۲۰%"));
        auto *scroll = screen->findChild<QScrollArea *>("adminDashboardScroll");
        QTRY_VERIFY(!m_system->isHealthLoading());
        // Lets a rebuild still pending from the start-up loads run out first. Otherwise it could
        // replace the body after it was remembered and look like an effect of the second read.
        QTest::qWait(20);
        // A QPointer turns null when its widget is deleted. A plain pointer could match by chance
        // if the new body were allocated at the old address.
        const QPointer<QWidget> body = scroll->widget();

        m_service->on("GET", "/api/admin/health", FakeReply::json(answer, status));
        awaitTask(m_system->loadSystemHealth());
        // The coalesced rebuild runs a turn after the last notice.
        QTest::qWait(20);
        QCOMPARE(scroll->widget() == body.data(), kept);
        QCOMPARE(text(screen.get(), "adminFigureCpu-value"), cpu);
        QCOMPARE(text(screen.get(), "adminHealthBadge"), badge);
    }

    // Before the statistics answer, their figures are a placeholder, not 0.
    void firstLoadShowsNoZeros()
    {
        // A stalled reply holds the request open, so the provider stays in its first load for the
        // whole test. Both routes are held because the notices card has a source of its own.
        m_service->on("GET", "/api/admin/dashboard/stats", FakeReply::stalled());
        m_service->on("GET", "/api/admin/notifications/admin-notifications/stats", FakeReply::stalled());
        auto screen = open();
        // Both requests have reached the service and are being held, so the cards are checked
        // during the load and not before it began.
        QTRY_COMPARE(m_service->stalledCount(), 2);
        QCoreApplication::processEvents();
        for (const char *name : {"adminStatAccountants", "adminStatActive", "adminStatClients",
                                 "adminStatPending", "adminStatNotices", "adminStatDeposits"}) {
            auto *card = screen->findChild<StatCard *>(name);
            QVERIFY2(card, name);
            // The placeholder is the long dash; a "0" here would pass off a missing answer as a
            // real figure.
            QCOMPARE(card->shownValue(), QString("\u2014"));
        }
    }

    // While the first health answer is on its way nothing claims a fault.
    void noFaultWhileHealthLoads()
    {
        m_service->on("GET", "/api/admin/health", FakeReply::stalled());
        auto screen = open();
        QTRY_VERIFY(m_admin->dashboardStats().has_value());
        QTRY_COMPARE(m_service->stalledCount(), 1);
        // The badge reads "being checked", a third state beside healthy and fault. The statistics
        // have already answered, so the page has had real data to build from while health is still
        // open.
        QCOMPARE(text(screen.get(), "adminHealthBadge"), QString("در حال بررسی"));
        QVERIFY(!screen->findChild<QLabel *>("adminServerStatusLine"));
    }

    // The drawer's sign-out reads in its own red, beside its red icon, not in the white of
    // the other entries.
    void drawerSignOutIsRed()
    {
        auto screen = open();
        screen->openDrawer();
        auto *signOut = screen->findChild<QPushButton *>("adminDrawerLogout");
        auto *profile = screen->findChild<QPushButton *>("adminDrawerProfile");
        QVERIFY(signOut && profile);
        // Colours from a style sheet reach the palette only when the widget is polished, which
        // normally happens on first show. Forcing it here makes the palette reads below
        // meaningful.
        signOut->ensurePolished();
        profile->ensurePolished();
        QCOMPARE(signOut->palette().color(QPalette::ButtonText), QColor(0xFF8A80));
        QCOMPARE(profile->palette().color(QPalette::ButtonText), QColor(Qt::white));
        // A resize with the drawer open keeps the floating button under the scrim.
        screen->resize(700, 900);
        QWidget *scrim = screen->findChild<QWidget *>("adminDrawerScrim");
        // Qt paints sibling widgets in the order of the parent's child list, later ones on top, so
        // a lower index means further down. Button and scrim must both stay direct children of the
        // screen for their positions to be comparable.
        const QObjectList order = screen->children();
        auto *fab = screen->findChild<QPushButton *>("adminDashboardFab");
        QVERIFY(scrim && fab);
        QVERIFY(order.indexOf(fab) < order.indexOf(scrim));
    }

    // Scrolled to the end, the last section stands clear of the floating button, which would
    // otherwise hide the last figures for good.
    void floatingButtonLeavesTheEndVisible_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 408;
        QTest::newRow("wide") << 1400;
    }
    // Scrolls to the very end, joins the rectangles of the body's visible direct children and
    // requires the result to end above the button. Everything is mapped to screen coordinates
    // first, since body and button have different parents.
    void floatingButtonLeavesTheEndVisible()
    {
        QFETCH(int, width);
        auto screen = open(width);
        QVERIFY(settled());
        auto *scroll = screen->findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->widget() &&
                    scroll->widget()->objectName() == QLatin1String("adminDashboardBody"));
        QTRY_VERIFY(!scroll->widget()->findChildren<QWidget *>().isEmpty());
        // The scroll range is known only after the layout has run. Without this the maximum could
        // still be that of a shorter page and the test would stop short of the end.
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        auto *fab = screen->findChild<QPushButton *>("adminDashboardFab");
        const QRect fabRect(fab->mapTo(screen.get(), QPoint(0, 0)), fab->size());
        QWidget *body = scroll->widget();
        // Starts as a null rectangle, which a union ignores, so the first visible child sets the
        // area.
        QRect content;
        for (QWidget *child : body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(body))
                content |= QRect(child->mapTo(screen.get(), QPoint(0, 0)), child->size());
        }
        QVERIFY(!content.isEmpty());
        // QRect's bottom is the last row inside it, so content ending at 799 under a button
        // starting at 800 passes: touching is allowed, sharing a row is not.
        QVERIFY2(content.bottom() < fabRect.top(),
                 qPrintable(QStringLiteral("content ends at %1, the button starts at %2")
                                .arg(content.bottom())
                                .arg(fabRect.top())));
    }

    // From a million up the sum is cut to one decimal with a suffix: 1234567.8 is 1.23 million and
    // shows as 1.2M. The other counts are filled in so that the reply is a complete record.
    void depositsShortened()
    {
        m_service->on("GET", "/api/admin/dashboard/stats",
                      FakeReply::json(QVariantMap{
                          {"success", true},
                          {"data", QVariantMap{{"stats", QVariantMap{{"total_accountants", 1},
                                                                     {"active_accountants", 1},
                                                                     {"pending_accountants", 0},
                                                                     {"total_clients", 2},
                                                                     {"pending_transactions", 0},
                                                                     {"pending_alerts", 0},
                                                                     {"total_deposits", 1234567.8},
                                                                     {"total_withdrawals", 0}}}}}}));
        auto screen = open();
        QVERIFY(settled());
        QTRY_COMPARE(screen->findChild<StatCard *>("adminStatDeposits")->shownValue(), QString("1.2M"));
    }

    // Walks fake time to one millisecond before each tick and then over it. The tick at 120 s
    // falls into a running pull and is dropped, not postponed: the next refresh comes at 240 s. A
    // pull and a timed refresh share one counter.
    void refreshEvery120sButNotDuringAPull()
    {
        auto screen = open();
        QVERIFY(settled());
        // Forgets the start-up requests, so the count at the end covers only the pull and the one
        // timed refresh.
        m_service->clearRequests();
        m_clock->advance(AdminDashboardScreen::kRefreshMs - 1);
        QCOMPARE(screen->refreshCount(), 0);
        // A pull is under way (its answers need the event loop) when the first tick comes.
        auto pull = watchTask(screen->refreshData());
        // Already 1 without the event loop having run: refreshData() counts and raises its flag
        // before it first waits for an answer, which is what lets the tick see it.
        QCOMPARE(screen->refreshCount(), 1);
        QVERIFY(screen->isRefreshing());
        m_clock->advance(1);
        QCOMPARE(screen->refreshCount(), 1);
        // Runs the event loop until the pull has finished; only then may the refreshing flag be
        // down.
        settle(pull);
        QVERIFY(!screen->isRefreshing());
        // The next tick, 120 s later, refreshes.
        m_clock->advance(AdminDashboardScreen::kRefreshMs - 1);
        QCOMPARE(screen->refreshCount(), 1);
        m_clock->advance(1);
        QTRY_COMPARE(screen->refreshCount(), 2);
        QTRY_VERIFY(!screen->isRefreshing());
        screen.reset(); // closing stops the timer
        m_clock->advance(AdminDashboardScreen::kRefreshMs * 3);
        QTest::qWait(50);
        // Two requests, one from the pull and one from the second tick. Three more periods after
        // closing add none.
        QCOMPARE(m_service->requestsTo("/api/admin/dashboard/stats").size(), 2);
    }

    void wheelPastTheTopPulls()
    {
        auto screen = open();
        QVERIFY(settled());
        auto *viewport = screen->findChild<QWidget *>("adminDashboardScroll")->findChild<QWidget *>("qt_scrollarea_viewport");
        // An angle delta of +120 is one notch of a common mouse wheel, turned upwards. The page
        // has not been scrolled, so it is already at the top and the notch can only mean a pull.
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QCOMPARE(screen->refreshCount(), 1);
        QTRY_VERIFY(!screen->isRefreshing());
    }

    // Pages count from 0 and there are two: on the first, the previous button is disabled; after
    // one step, the next button is. Each tile's object name ends in the route it asks for.
    void quickActionPages()
    {
        auto screen = open();
        auto *previous = screen->findChild<QPushButton *>("adminQuickActionsPrevious");
        auto *next = screen->findChild<QPushButton *>("adminQuickActionsNext");
        QVERIFY(!previous->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(screen->quickActionPage(), 1);
        // Looked up again and not taken from the earlier pointer, so the check holds even if
        // changing the page replaces the buttons.
        QVERIFY(!screen->findChild<QPushButton *>("adminQuickActionsNext")->isEnabled());
        QSignalSpy routes(screen.get(), &AdminDashboardScreen::routeRequested);
        auto *security = screen->findChild<QWidget *>("adminQuickAction-/admin/security-dashboard");
        QTest::mouseClick(security, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(routes.takeFirst().at(0).toString(), QString("/admin/security-dashboard"));
        // The device page works through an accountant's session only: no tile leads there.
        QVERIFY(!screen->findChild<QWidget *>("adminQuickAction-/admin/device-management"));
    }

    // Signs out twice, first with a key store that refuses deletes, then with a working one. The
    // first attempt must keep the user on the page with the message that sign-out was not
    // completed; leaving then would suggest the saved session was gone while it was still stored.
    void logoutLeavesOnlyOnceTheStoreForgot()
    {
        auto screen = open();
        QVERIFY(settled());
        // Answers the dialogs that logout() opens with Accepted, so the test does not block on a
        // modal window. cleanup() removes this answerer.
        setDialogAnswerer([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
        QSignalSpy left(screen.get(), &AdminDashboardScreen::replaceAllRequested);
        // The failing backend goes in only after the sign-in and the loads, which need a store
        // that works. The factory is set before the reset so that the failing store is the one in
        // use when logout() runs.
        SecureStore::setBackendFactory([] { return std::make_unique<RemoveFailsBackend>(); });
        SecureStore::resetForTesting();
        awaitTask(screen->logout());
        QCOMPARE(left.size(), 0);
        QVERIFY(AppMessage::shownText(screen.get()).startsWith("خروج کامل نشد"));
        m_keys = FakeSecureStorageBackend::install();
        awaitTask(screen->logout());
        // The spy has run through both attempts, so a total of 1 shows that only the successful
        // one left the page.
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().at(0).toString(), QString("/admin-login"));
        QVERIFY(!m_admin->token());
    }

    // Figures, titles and the activity row read in both looks, also after a switch while the
    // page is open (colours are read from the theme when it changes, not kept from the build).
    void textsReadInBothLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switched");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("switched to dark") << true << true;
        QTest::newRow("switched back to light") << false << true;
    }
    // Measures the contrast of the labels as they are drawn. A switched row starts in the opposite
    // look and changes once the page is built: "switched to dark" has dark and switched both true,
    // so it opens light and then turns dark.
    void textsReadInBothLooks()
    {
        QFETCH(bool, dark);
        QFETCH(bool, switched);
        const auto look = [](bool d) {
            AppThemeApplier::apply(d ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        };
        look(switched ? !dark : dark);
        m_service->addAccountant("0700000001", "pw", {{"status", "pending"}, {"full_name", "P"}});
        auto screen = open();
        QVERIFY(settled());
        QTRY_VERIFY(screen->findChild<QWidget *>("adminPendingRegistrationRow"));
        if (switched)
            look(dark);
        // Tall enough that every figure is in view (they lie below the fold at 900).
        screen->resize(420, 2400);
        QTest::qWait(50);
        // Remembers which kinds of label were really measured. Hidden and empty labels are
        // skipped, so without the final check the test could pass having measured nothing.
        QStringList checked;
        for (const char *name : {"statValue", "statTitle", "activityTitle", "activitySubtitle"}) {
            for (QLabel *l : screen->findChildren<QLabel *>(name)) {
                if (!l->isVisible() || l->text().isEmpty())
                    continue;
                const double c = WidgetTestSupport::drawnTextContrast(l);
                QVERIFY2(c >= 3.0, qPrintable(QString("%1 '%2': %3").arg(name, l->text()).arg(c)));
                checked << name;
            }
        }
        QVERIFY(checked.contains("statValue") && checked.contains("activityTitle"));
    }

    // Both languages, both looks, a narrow and a wide window, spread over four rows instead of all
    // eight combinations.
    void screenshots_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fa-360-light") << "fa_AF" << 360 << false;
        QTest::newRow("en-360-dark") << "en_US" << 360 << true;
        QTest::newRow("fa-1280-dark") << "fa_AF" << 1280 << true;
        QTest::newRow("en-1280-light") << "en_US" << 1280 << false;
    }
    void screenshots()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        m_service->addAccountant("0700000001", "pw", {{"status", "pending"}, {"full_name", "P"}});
        auto screen = open(width, QLocale(locale));
        QVERIFY(settled());
        QTest::qWait(100);
        // The row's tag becomes part of the file name, for example admin_dashboard-fa-360-light,
        // so the rows do not overwrite one another's pictures.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(), "admin_dashboard-" + tag).isEmpty());
        screen->openDrawer();
        QVERIFY(!WidgetTestSupport::saveScreenshot(screen.get(), "admin_dashboard_drawer-" + tag).isEmpty());
        // Nothing wider than the window.
        auto *body = screen->findChild<QWidget *>("adminDashboardBody");
        // A body wider than the window would need sideways scrolling or be cut off, which is most
        // likely at 360.
        QVERIFY(body->width() <= width);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_AdminDashboard)
#include "tst_admin_dashboard.moc"
