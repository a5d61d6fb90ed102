// The accountant shell's environment over the application's holders: its pages come from the
// application's routes, its sync from the process's.
#include "app/accountant_shell.h"

#include "app/app_navigator.h"
#include "app/app_routes.h"
#include "app/app_state.h"
#include "providers/accountant_notification_provider.h"
#include "providers/accountant_provider.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/locale_provider.h"
#include "providers/one_glance_state.h"
#include "providers/permission_provider.h"
#include "providers/theme_provider.h"
#include "screens/accountant_settings_screen.h"
#include "screens/edit_transaction_screen.h"
#include "screens/one_glance_screen.h"
#include "screens/reports_screen.h"
#include "screens/safe_screen.h"
#include "sync/sync_v2_logout_guard.h"
#include "sync/workspace_sync_service.h"
#include "widgets/dashboard_embedded_destination.h"
#include "widgets/pdf_export_service.h"
#include "widgets/placeholder_screen.h"

#include <QHash>
#include <QPointer>

namespace {

// The page of a route, built from the one table of the navigator that holds from; a dashboard
// outside any navigator (one a test shows on its own) builds from the application's table.
QWidget *routePage(AppState &state, const QWidget *from, const QString &path,
                   const QVariantMap &arguments)
{
    const AppNavigator *navigator = AppNavigator::of(from);
    // The table is held in a local so each route stays valid while its build runs. Paths are
    // compared exactly and the first match wins. An unknown path gives nullptr, so a caller needs
    // its own fallback: buildPage below goes on to its other cases, and openClientReport goes on
    // to the navigator.
    const AppRouteTable table = navigator ? navigator->routes() : appRoutes(state);
    for (const AppRoute &route : table) {
        if (route.path == path)
            return route.build(arguments);
    }
    return nullptr;
}

// The period report over the application's holders.
QWidget *reportsFor(AppState &state, bool openPendingOnLoad)
{
    ReportsScreen::Environment env;
    env.auth = state.holder<AuthProvider>();
    // A weak pointer: the closures that copy it see null once the provider is deleted, instead of
    // a dangling address.
    QPointer<PermissionProvider> permissions = state.holder<PermissionProvider>();
    env.permissions = permissions;
    // The editor opens in the dashboard area around the screen. Outside such an area nothing is
    // pushed and onUpdated is dropped without being called.
    env.editTransaction = [](QWidget *screen, const Transaction &transaction,
                             std::function<void()> onUpdated) {
        if (auto *area = DashboardEmbeddedDestination::of(screen))
            area->push(new EditTransactionScreen(transaction, std::move(onUpdated)),
                       QStringLiteral("/edit-transaction"));
    };
    // The rows and texts are taken by value so that they live in the coroutine frame across the
    // co_await. The captured permissions pointer belongs to the closure, not to the frame, so it
    // is read only before the suspension.
    env.exportPdf = [permissions](QWidget *screen, QList<Transaction> rows, QString name, QString shop,
                                  QString address, QString phone, std::optional<QString> end,
                                  QString period, std::optional<QString> start) -> QCoro::Task<void> {
        auto exporting = AccountantPdfExportService::generateAccountantReport(
            screen, permissions, rows, name, shop, address, phone, end, period, start);
        co_await std::move(exporting);
    };
    return new ReportsScreen(openPendingOnLoad, std::move(env));
}

// The at-a-glance page over the application's holders. The client statement opens through its
// route.
QWidget *oneGlanceFor(AppState &state, const QString &filterName)
{
    QPointer<PermissionProvider> permissions = state.holder<PermissionProvider>();
    QPointer<AccountantProvider> accountant = state.holder<AccountantProvider>();
    QPointer<AuthProvider> auth = state.holder<AuthProvider>();
    OneGlanceScreen::Environment env;
    // Both sources tolerate a deleted holder: without permissions the answer is that reports may
    // not be viewed, and without the accountant holder the client list is empty.
    env.sources = OneGlanceState::Sources::standard(
        [permissions] { return permissions && permissions->canViewReports(); },
        [accountant]() -> QCoro::Task<QList<Client>> {
            if (!accountant)
                co_return QList<Client>();
            QCoro::Task<QList<Client>> reading = accountant->getClients();
            co_return co_await reading;
        });
    env.profile = [auth] { return auth ? auth->accountant() : std::nullopt; };
    env.exportPdf = [auth, permissions](QWidget *screen, QList<ClientBalanceEntry> entries,
                                        QString name, QString shop, QString address,
                                        QString phone) -> QCoro::Task<void> {
        auto exporting = AtGlancePdfExportService::generate(screen, auth, permissions, entries,
                                                           name, shop, address, phone);
        co_await std::move(exporting);
    };
    // Captured as a plain pointer, unlike the holders above, so the application state must outlive
    // every screen that keeps this environment.
    AppState *s = &state;
    env.openClientReport = [s](QWidget *screen, const QString &clientId) {
        const QVariantMap arguments{{QStringLiteral("initialClientId"), clientId}};
        // Inside a dashboard the report becomes a page of its area, under the route's path, and
        // the return keeps it from opening a second time on the navigator. With no area around the
        // screen, or no such route in the table, the navigator is asked instead.
        if (auto *area = DashboardEmbeddedDestination::of(screen)) {
            const QString path = QStringLiteral("/client-reports");
            if (QWidget *page = routePage(*s, screen, path, arguments)) {
                area->push(page, path);
                return;
            }
        }
        if (auto *navigator = AppNavigator::of(screen))
            navigator->pushNamed(QStringLiteral("/client-reports"), arguments);
    };
    // The match is exact and case-sensitive, and anything else keeps all: "debtor" gives debtor,
    // while "Debtor" or an empty name gives all.
    OneGlanceDirectionFilter filter = OneGlanceDirectionFilter::all;
    if (filterName == QLatin1String("creditor"))
        filter = OneGlanceDirectionFilter::creditor;
    else if (filterName == QLatin1String("debtor"))
        filter = OneGlanceDirectionFilter::debtor;
    else if (filterName == QLatin1String("settled"))
        filter = OneGlanceDirectionFilter::settled;
    return new OneGlanceScreen(std::move(env), filter);
}

} // namespace

// Fills the shell's environment with holders and callbacks. The callbacks run later, whenever the
// shell calls them, and buildPage and the routes it uses reach back into the state, which must
// therefore outlive the shell.
AccountantShell::Environment AccountantShell::Environment::fromAppState(AppState &state)
{
    Environment env;
    env.auth = state.holder<AuthProvider>();
    env.accountant = state.holder<AccountantProvider>();
    env.permissions = state.holder<PermissionProvider>();
    env.connectivity = state.holder<ConnectivityProvider>();
    env.locale = state.holder<LocaleProvider>();
    env.theme = state.holder<ThemeProvider>();
    AppState *s = &state;
    env.buildPage = [s](const DashboardPage &page, AccountantShell *screen) -> QWidget * {
        // Built once, on the first call. The kind is not simply the path without its slash:
        // "client_reports" leads to "/client-reports" and "notifications" to
        // "/accountant-notifications", so a new kind needs its own entry here.
        static const QHash<QString, QString> routes = {
            {QStringLiteral("clients"), QStringLiteral("/clients")},
            {QStringLiteral("transactions"), QStringLiteral("/transactions")},
            {QStringLiteral("client_reports"), QStringLiteral("/client-reports")},
            {QStringLiteral("notifications"), QStringLiteral("/accountant-notifications")},
            {QStringLiteral("profile"), QStringLiteral("/accountant-profile")},
            {QStringLiteral("sync-center"), QStringLiteral("/sync-center")},
            {QStringLiteral("accountant-backup"), QStringLiteral("/accountant-backup")},
            {QStringLiteral("client-archive"), QStringLiteral("/client-archive")},
            {QStringLiteral("quorvel-lock"), QStringLiteral("/quorvel-lock")},
            {QStringLiteral("notification-preferences"),
             QStringLiteral("/notification-preferences")},
        };
        // Settings is built by hand because it needs a way back to the shell: a route chosen there
        // is opened by the shell itself.
        if (page.kind == QLatin1String("settings")) {
            // Weak, so a choice made after the shell is gone does nothing.
            QPointer<AccountantShell> owner(screen);
            return new AccountantSettingsScreen(s->holder<LocaleProvider>(),
                                                s->holder<ThemeProvider>(),
                                                [owner](const QString &route) {
                                                    if (owner)
                                                        owner->openNamed(route);
                                                });
        }
        // A kind without an entry, such as "safe", gives an empty string and skips the table.
        const QString route = routes.value(page.kind);
        if (!route.isEmpty()) {
            // A mapped kind whose path the table lacks is not an error: it matches none of the
            // cases below and ends at the placeholder.
            if (QWidget *built = routePage(*s, screen, route, page.arguments))
                return built;
        }
        if (page.kind == QLatin1String("safe"))
            return new SafeScreen;
        // A missing initialFilter reads as an empty string, which oneGlanceFor turns into the
        // unfiltered view.
        if (page.kind == QLatin1String("one_glance"))
            return oneGlanceFor(*s, page.arguments.value(QStringLiteral("initialFilter")).toString());
        // The report has no route of its own: it opens as a page of the dashboard.
        if (page.kind == QLatin1String("reports"))
            return reportsFor(*s, page.arguments.value(QStringLiteral("openPendingOnLoad")).toBool());
        // The last resort for an unknown kind, so the shell gets a widget for every kind and never
        // nullptr.
        return new PlaceholderScreen(QString(), page.kind, page.arguments);
    };
    // The service is a local of the coroutine, so it lives in the frame until the awaited sync has
    // finished. Of the result only the setAside number is passed on.
    env.syncNow = []() -> QCoro::Task<int> {
        WorkspaceSyncService service;
        QCoro::Task<WorkspaceSyncResult> running = service.syncNowWithResult(true);
        const WorkspaceSyncResult result = co_await running;
        co_return result.setAside;
    };
    env.hasUnsyncedChanges = [] { return SyncV2LogoutGuard::hasUnsyncedChanges(); };
    // The notification holder is not part of this build: no unread count to show.
    QPointer<AccountantNotificationProvider> notifications = state.holder<AccountantNotificationProvider>();
    env.notifications = notifications;
    // Read afresh at each call; a null or deleted holder counts as 0 unread.
    env.unreadCount = [notifications] { return notifications ? notifications->unreadCount() : 0; };
    return env;
}

