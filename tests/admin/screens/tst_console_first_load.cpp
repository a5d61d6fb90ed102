/*
 * Opens console routes one at a time in a complete MyApp and times how long each takes to show its
 * loaded content. One table pairs a route with a readiness check; the data function makes the test
 * rows from it and the test looks the check up again by route, so a page added to the table is
 * covered without other edits. Login goes through the app's own AdminProvider and must finish
 * before navigation, and the request and key-read baselines are taken in between. The last test
 * holds one health request open to show that the others are still sent.
 */
#include "admin/providers/admin_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/screens/admin_dashboard_screen.h"
#include "admin/screens/audit_logs_screen.h"
#include "admin/screens/backup_management_screen.h"
#include "admin/screens/ip_whitelist_screen.h"
#include "admin/screens/security_events_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/screens/system_health_screen.h"
#include "admin/screens/system_settings_screen.h"
#include "admin/widgets/card_list.h"
#include "app/admin_session_gate.h"
#include "app/app_navigator.h"
#include "app/app_state.h"
#include "app/my_app.h"
#include "providers/locale_provider.h"
#include "support/admin_fixture.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "widgets/app_message.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace admin;

namespace {
const QString kUser = QStringLiteral("root.admin");
const QString kPassword = QStringLiteral("admin-pass");
} // namespace

// Each console page's first load through the running application against the test service:
// content without a passing error state, and no key-store round trip per request (with a real
// key store each one cost tens of milliseconds, and a page waited for them one after the
// other). The time from the click to the content is printed for every page.
class tst_ConsoleFirstLoad : public AdminFixture
{
    Q_OBJECT

    // A page's content is on screen.
    using Ready = std::function<bool(QWidget *page, AppState &state)>;

    // Turns a screen's bool getter into a Ready check. qobject_cast gives null for a page of
    // another type, so the check stays false until the expected screen is the current one.
    template <class Screen> static Ready flag(bool (Screen::*loaded)() const)
    {
        return [loaded](QWidget *page, AppState &) {
            auto *screen = qobject_cast<Screen *>(page);
            return screen && (screen->*loaded)();
        };
    }

    // The route is both the name of the test row and the key of the lookup in firstLoad(), so it
    // must be unique: with a duplicate, the later entry's check would be used for both rows.
    struct Page
    {
        QString route;
        Ready ready;
    };
    static QList<Page> pages()
    {
        return {
            {"/admin-dashboard",
             [](QWidget *page, AppState &state) {
                 // This page's readiness is read from the two providers instead of the screen.
                 // Both answers must be there, so the measured time ends with the slower one.
                 return qobject_cast<AdminDashboardScreen *>(page) &&
                        state.holder<AdminProvider>()->dashboardStats() &&
                        state.holder<SystemProvider>()->health();
             }},
            {"/admin-accountants",
             [](QWidget *page, AppState &) {
                 auto *screen = qobject_cast<AccountantManagementScreen *>(page);
                 // Not loading is also true before a load has begun, so a row is required as well.
                 // The accounts added in init() supply it; without them this check would never
                 // hold.
                 return screen && !screen->isLoading() && screen->list()->rowCount() > 0;
             }},
            {"/admin/system-health", flag(&SystemHealthScreen::isLoaded)},
            {"/admin/system-settings", flag(&SystemSettingsScreen::isInitialized)},
            {"/admin/backup-management", flag(&BackupManagementScreen::isInitialized)},
            {"/admin/security-events", flag(&SecurityEventsScreen::isLoaded)},
            {"/admin/audit-logs", flag(&AuditLogsScreen::isLoaded)},
            {"/admin/session-management", flag(&SessionManagementScreen::isLoaded)},
            {"/admin/ip-whitelist", flag(&IpWhitelistScreen::isLoaded)},
        };
    }

    // A text that says something failed, visible on the page or in its message bar.
    static QString errorShown(QWidget *page)
    {
        // Returns the first match, or an empty string when nothing failed. isVisibleTo() judges a
        // label relative to the page, so an error label that is built but hidden inside it does
        // not count.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page))
                continue;
            const QString text = label->text();
            if (text.contains(QStringLiteral("خطا")) || text == QStringLiteral("مشکل") ||
                text.contains(QStringLiteral("unknown")))
                return text;
        }
        const QString bar = AppMessage::shownText(page);
        return bar.contains(QStringLiteral("خطا")) ? bar : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so a run does not touch the user's own
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        WidgetTestSupport::prepareApplication();
    }

    // Runs before every data row, so each page meets a fresh service holding one admin and three
    // accountants.
    void init()
    {
        startService(Scope::application);
        m_service->addAdmin(kUser, kPassword, "Root Admin");
        for (int i = 1; i <= 3; ++i)
            m_service->addAccountant(QStringLiteral("070000000%1").arg(i), "pw",
                                     {{"full_name", QStringLiteral("Accountant %1").arg(i)},
                                      {"status", "active"}});
    }

    void cleanup() { stopService(); }

    void firstLoad_data()
    {
        QTest::addColumn<QString>("route");
        for (const Page &page : pages())
            QTest::newRow(qPrintable(page.route)) << page.route;
    }
    void firstLoad()
    {
        QFETCH(QString, route);
        // Set before MyApp is constructed. errorShown() searches for words of this language, so
        // changing the preference means changing those words too.
        m_prefs->setValue(LocaleProvider::kPreferenceKey, "dari");
        MyApp app;
        app.resize(1400, 900);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto *admin = app.state().holder<AdminProvider>();
        QVERIFY(awaitTask(admin->login(kUser, kPassword)).success);
        // The baseline is taken after the login, so what the login itself read or sent is not
        // charged to the page.
        const int readsBefore = m_keys->reads;
        m_service->clearRequests();

        QElapsedTimer clock;
        clock.start();
        app.navigator()->pushNamed(route);
        Ready ready;
        for (const Page &page : pages())
            if (page.route == route)
                ready = page.ready;
        // A route without a table entry leaves the function empty, and calling an empty
        // std::function throws.
        QVERIFY(ready);
        QString error;
        // The condition is polled while events run. Each poll looks for an error before it asks
        // for readiness and keeps the first one found, so an error that is later replaced by
        // content still fails the test.
        const bool shown = QTest::qWaitFor(
            [&] {
                auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
                QWidget *page = gate ? gate->page() : nullptr;
                if (page && error.isEmpty())
                    error = errorShown(page);
                return page && ready(page, app.state());
            },
            5000);
        const qint64 elapsed = clock.elapsed();
        // Printed ahead of the checks, so a page that never gets ready still reports its time,
        // about 5000 ms, and its request count.
        std::fprintf(stderr, "console first load: %-28s %4lld ms, %lld requests\n", qPrintable(route),
                     static_cast<long long>(elapsed),
                     static_cast<long long>(m_service->requests().size()));
        QVERIFY(shown);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto *gate = qobject_cast<AdminSessionGate *>(app.navigator()->currentPage());
        QCOMPARE(errorShown(gate->page()), QString());
        // The gate reads the stored session once; the requests take the token from there.
        QVERIFY(!m_service->requests().isEmpty());
        // With 4 reads before and 5 after, the difference is 1 and passes; 6 after gives 2 and
        // fails with "2 key-store reads".
        QVERIFY2(m_keys->reads - readsBefore <= 1,
                 qPrintable(QStringLiteral("%1 key-store reads").arg(m_keys->reads - readsBefore)));
    }

    // The health page asks for its three parts at once: one that does not answer holds
    // none of the others back.
    void healthPartsAreAskedTogether()
    {
        MyApp app;
        app.resize(1400, 900);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(awaitTask(app.state().holder<AdminProvider>()->login(kUser, kPassword)).success);
        m_service->on("GET", "/api/admin/health", FakeReply::stalled());
        app.navigator()->pushNamed("/admin/system-health");
        // The stalled request proves that the first part was asked and is still open. Had the
        // other two waited for its answer, their counts would stay 0 and the checks below would
        // time out.
        QTRY_COMPARE(m_service->stalledCount(), 1);
        QTRY_COMPARE(m_service->requestsTo("/api/admin/health/info").size(), 1);
        QTRY_COMPARE(m_service->requestsTo("/api/admin/health/database").size(), 1);
    }
};

QTEST_MAIN(tst_ConsoleFirstLoad)
#include "tst_console_first_load.moc"
