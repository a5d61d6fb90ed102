// The admin console's first loads against the development service (its demo data, served from
// this process over HTTPS on the loopback, as `make run` serves it from its own): for each
// console page, the time from opening the page (the click that opens it) until its content is
// on screen, against the floor of the raw requests that page needs, asked together from the
// same process with nothing drawn. Every run opens the page with fresh state holders, as a
// first visit does. Aim: at most 300 ms per page.
//
//   vandrimel_bench_console [--runs=N] [--quick] [--page=NAME]
// --page measures that page alone (its name as printed).
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/accountant_management_screen.h"
#include "admin/screens/admin_dashboard_screen.h"
#include "admin/screens/audit_logs_screen.h"
#include "admin/screens/backup_management_screen.h"
#include "admin/screens/client_management_screen.h"
#include "admin/screens/ip_whitelist_screen.h"
#include "admin/screens/notifications_center_screen.h"
#include "admin/screens/security_dashboard_screen.h"
#include "admin/screens/security_events_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/screens/system_health_screen.h"
#include "admin/screens/system_settings_screen.h"
#include "platform/backup_file_picker.h"
#include "admin/services/admin_api_service.h"
#include "bench_wait.h"
#include "platform/preference_store.h"
#include "support/dev_service.h"
#include "support/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace admin;

namespace {

using Request = std::function<QCoro::Task<AdminApiService::Reply>()>;

// The holders a page reads, made afresh for each opening.
struct Holders
{
    admin::TwoFactorProvider twoFactor;
    AdminProvider admin{&twoFactor};
    NotificationProvider notices;
    SecurityProvider security;
    SystemProvider system;
    AdminClientProvider clients;
    ~Holders() { system.dispose(); }
};

struct ConsolePage
{
    const char *name;
    std::function<std::unique_ptr<QWidget>(Holders &)> open;
    // The page's content (its list, its empty view or its figures) is on screen.
    std::function<bool(QWidget *, Holders &)> ready;
    // The requests that page makes before its content shows.
    QList<Request> requests;
};

bool shows(QWidget *page, const char *name)
{
    for (QWidget *w : page->findChildren<QWidget *>(QLatin1String(name))) {
        if (w->isVisible())
            return true;
    }
    return false;
}

bool showsAny(QWidget *page, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [page](const char *n) { return shows(page, n); });
}

QList<ConsolePage> pages()
{
    using S = AdminApiService;
    return {
        {"dashboard",
         [](Holders &h) {
             return std::make_unique<AdminDashboardScreen>(&h.admin, &h.notices, &h.system);
         },
         [](QWidget *, Holders &h) {
             return h.admin.dashboardStats().has_value() && h.notices.isUnreadKnown() &&
                    h.system.health().has_value();
         },
         {[] { return S::getDashboardStats(); }, [] { return S::getAdminSystemNotificationStats(); },
          [] { return S::getSystemHealth(); }}},
        {"accountants",
         [](Holders &h) { return std::make_unique<AccountantManagementScreen>(&h.admin); },
         [](QWidget *p, Holders &h) {
             return !h.admin.isLoading() && showsAny(p, {"accountantsList", "accountantsEmpty"}) &&
                    h.admin.dashboardStats().has_value();
         },
         {[] { return S::getAllAccountants(); }, [] { return S::getDashboardStats(); }}},
        {"clients",
         [](Holders &h) { return std::make_unique<ClientManagementScreen>(&h.clients, &h.admin); },
         [](QWidget *p, Holders &h) {
             return !h.clients.isLoading() && h.clients.clientStats().has_value() &&
                    showsAny(p, {"clientList", "emptyView"});
         },
         {[] { return S::getClientStats(); }, [] { return S::getAllClients(); }}},
        {"notification centre",
         [](Holders &h) { return std::make_unique<NotificationsCenterScreen>(&h.notices); },
         [](QWidget *p, Holders &h) {
             return !h.notices.isLoading() && h.notices.isUnreadKnown() &&
                    showsAny(p, {"noticeList", "systemEmpty"});
         },
         {[] { return S::getAdminSystemNotifications(); }, [] { return S::getAdminSystemNotificationStats(); },
          [] { return S::getNotificationStats(); }}},
        {"security dashboard",
         [](Holders &h) { return std::make_unique<SecurityDashboardScreen>(&h.security); },
         [](QWidget *p, Holders &h) {
             return h.security.stats().has_value() && !h.security.isSecurityEventsLoading() &&
                    shows(p, "recentEventsPanel");
         },
         {[] { return S::getSecurityStats(); }, [] { return S::getSecurityEvents(); }}},
        {"security events",
         [](Holders &h) { return std::make_unique<SecurityEventsScreen>(&h.security); },
         [](QWidget *p, Holders &h) {
             return !h.security.isSecurityEventsLoading() && showsAny(p, {"eventList", "emptyView"});
         },
         {[] { return S::getSecurityEvents(); }}},
        {"allowed addresses",
         [](Holders &h) { return std::make_unique<IpWhitelistScreen>(&h.security); },
         [](QWidget *p, Holders &h) {
             return !h.security.isIpWhitelistLoading() && showsAny(p, {"ipList", "emptyView"});
         },
         {[] { return S::getIpWhitelist(); }}},
        {"sessions",
         [](Holders &h) { return std::make_unique<SessionManagementScreen>(&h.security); },
         [](QWidget *p, Holders &h) {
             return !h.security.isSessionsLoading() &&
                    showsAny(p, {"activeSessionList", "noActiveSessions"});
         },
         {[] { return S::getActiveSessions(); }, [] { return S::getSessionHistory(); }}},
        {"audit log",
         [](Holders &h) { return std::make_unique<AuditLogsScreen>(&h.security); },
         [](QWidget *p, Holders &h) {
             return !h.security.isAuditLogsLoading() && showsAny(p, {"auditList", "emptyView"});
         },
         {[] { return S::getAuditLogs(); }}},
        {"settings",
         [](Holders &h) { return std::make_unique<SystemSettingsScreen>(&h.system); },
         [](QWidget *p, Holders &h) {
             return !h.system.isSettingsLoading() && showsAny(p, {"settingsList", "settingsEmpty"});
         },
         {[] { return S::getSystemSettings(); }, [] { return S::getSystemSettingsCategories(); }}},
        {"backups",
         [](Holders &h) { return std::make_unique<BackupManagementScreen>(&h.system, nullptr); },
         [](QWidget *p, Holders &h) {
             return !h.system.isBackupLoading() && h.system.backupStats().has_value() &&
                    showsAny(p, {"backupList", "emptyState"});
         },
         {[] { return S::getBackupHistory(); }, [] { return S::getBackupStats(); }}},
        {"system health",
         [](Holders &h) { return std::make_unique<SystemHealthScreen>(&h.system); },
         [](QWidget *p, Holders &h) {
             return h.system.health().has_value() && h.system.systemInfo().has_value() &&
                    h.system.databaseMetrics().has_value() && shows(p, "livePage");
         },
         {[] { return S::getSystemHealth(); }, [] { return S::getSystemInfo(); },
          [] { return S::getDatabaseMetrics(); }}},
    };
}

// Waits, with the event loop sleeping between events, until ready() holds; false after 20 s.
bool waitUntil(const std::function<bool()> &ready)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    poll.start();
    if (!ready())
        loop.exec();
    return ready();
}

// The page's requests asked together, each answer read whole: what no page can beat.
QCoro::Task<void> askAll(QList<Request> requests)
{
    std::vector<QCoro::Task<AdminApiService::Reply>> running;
    for (const Request &r : requests)
        running.push_back(r());
    for (auto &task : running)
        co_await std::move(task);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // `make bench` runs on machines without a display, as the other window benches do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    int runs = 7;
    QString only;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--quick"))
            runs = 1;
        else if (arg.startsWith(QLatin1String("--page=")))
            only = arg.mid(7);
        else if (arg.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, arg.mid(7).toInt());
    }
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
    PreferenceStore::setInstance(&prefs);
    TestDatabase database; // the secure store that keeps the administrator's sign-in
    DevService dev(dir.filePath(QStringLiteral("dev/state.json")));
    QString error;
    if (!dev.load(&error)) {
        std::fprintf(stderr, "the development service did not start: %s\n", qPrintable(error));
        return 1;
    }
    dev.service().useAsApiHost();
    {
        Holders signIn;
        if (!BenchWait::run(signIn.admin.login(DevService::kAdminUserName, DevService::kAdminPassword))
                 .success) {
            std::fprintf(stderr, "the demo administrator could not sign in\n");
            return 1;
        }
    }

    std::printf("Console first loads, click to content against the page's raw requests "
                "(median of %d, aim 300 ms):\n",
                runs);
    double slowest = 0;
    QString slowestName;
    double slowestRatio = 0;
    for (const ConsolePage &page : pages()) {
        if (!only.isEmpty() && only != QLatin1String(page.name))
            continue;
        QList<double> floors, loads;
        // One opening first that is not counted: the connection set-up and the first
        // answers of the service are no part of a page's load.
        for (int run = -1; run < runs; ++run) {
            QElapsedTimer floor;
            floor.start();
            BenchWait::run(askAll(page.requests));
            const double floorMs = floor.nsecsElapsed() / 1e6;

            Holders holders;
            // The application's holder of the administrator is signed in, its background
            // restore ended, before any page opens; the others meet the page's first visit
            // empty.
            BenchWait::run(holders.admin.syncTokenFromStorage());
            waitUntil([&] { return holders.admin.isRestored(); });
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<QWidget> screen = page.open(holders);
            screen->resize(1000, 800);
            screen->show();
            const bool ready = waitUntil([&] { return page.ready(screen.get(), holders); });
            const double loadMs = clock.nsecsElapsed() / 1e6;
            screen.reset();
            if (!ready) {
                std::fprintf(stderr, "%s: the content never showed\n", page.name);
                return 1;
            }
            if (run >= 0) {
                floors << floorMs;
                loads << loadMs;
            }
        }
        const double load = median(loads);
        const double floor = std::max(0.01, median(floors));
        std::printf("  %s: click to content %.0f ms, raw requests %.1f ms = %.2fx\n", page.name,
                    load, floor, load / floor);
        if (load > slowest) {
            slowest = load;
            slowestName = QString::fromLatin1(page.name);
            slowestRatio = load / floor;
        }
    }
    std::printf("(a) slowest console page (%s): %.0f ms, %.2fx its raw requests\n",
                qPrintable(slowestName), slowest, slowestRatio);
    PreferenceStore::setInstance(nullptr);
    return 0;
}
