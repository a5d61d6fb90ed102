// The route table of the application, in its order (39 paths). Paths match exactly.
//
// One row per route: the path and a builder that makes the page, taking the holders it needs
// from state (state.holder<ClientProvider>()). Keep the rows in this order; the navigator wraps
// every page in its own text-selection scope and serves the page's requests by signal (back,
// route, replace), so a row wires none of them.
#include "app/app_routes.h"

#include "app/accountant_shell.h"
#include "app/app_entry_screen.h"
#include "app/app_state.h"
#include "widgets/placeholder_screen.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/permission_provider.h"
#include "providers/theme_provider.h"
#include "screens/accountant_settings_screen.h"
#include "screens/login_screen.h"
#include "screens/pending_approval_screen.h"
#include "screens/register_screen.h"
#include "screens/two_factor_setup_screen.h"
#include "screens/two_factor_verification_screen.h"
#include "providers/two_factor_provider.h"
#include "app/app_navigator.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/add_client_screen.h"
#include "screens/client_list_screen.h"
#include "screens/add_transaction_screen.h"
#include "screens/transaction_list_screen.h"
#include "widgets/page_stack.h"
#include "widgets/screen_guard.h"
#include "screens/quorvel_lock_settings_screen.h"
#include "screens/device_management_screen.h"
#include "screens/accountant_profile_screen.h"
#include "providers/session_provider.h"
#include "screens/client_archive_screen.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "admin/screens/admin_login_screen.h"
#include "admin/providers/security_provider.h"
#include "admin/screens/audit_logs_screen.h"
#include "admin/screens/ip_whitelist_screen.h"
#include "admin/screens/security_dashboard_screen.h"
#include "admin/screens/security_events_screen.h"
#include "admin/screens/session_management_screen.h"
#include "admin/screens/admin_dashboard_screen.h"
#include "admin/screens/admin_profile_screen.h"
#include "admin/screens/client_management_screen.h"
#include "admin/screens/notifications_center_screen.h"
#include "admin/providers/admin_client_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/screens/system_health_screen.h"
#include "admin/screens/backup_management_screen.h"
#include "admin/screens/system_settings_screen.h"
#include "app/admin_session_gate.h"
#include "admin/screens/accountant_details_screen.h"
#include "admin/screens/accountant_management_screen.h"
#include "providers/cloud_backup_provider.h"
#include "screens/accountant_backup_screen.h"
#include "providers/notification_preferences_provider.h"
#include "screens/notification_preferences_screen.h"
#include "providers/accountant_notification_provider.h"
#include "screens/accountant_notifications_screen.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "screens/client_notifications_screen.h"
#include "providers/sync_v2_provider.h"
#include "screens/e2ee_client_management_screen.h"
#include "screens/e2ee_device_management_screen.h"
#include "screens/sync_center_screen.h"
#include "screens/client_reports_screen.h"
#include "screens/client_dashboard_screen.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "providers/connectivity_provider.h"
#include "documents/statement_pdf_document.h"
#include "widgets/pdf_export_service.h"

#include <QPointer>

namespace {

// A screen a route builds inside another page (the session gate): its requests by signal
// are served by the window's page stack.
template <typename Screen> Screen *served(Screen *screen)
{
    // The navigator serves the page a row returns, and for a gated row that page is the
    // AdminSessionGate. The screen the gate builds is a different object made by the inner
    // builder, so it is served on its own at this point.
    PageStack::serveRequests(screen);
    // The pointer comes back with the screen's own type, not as a plain QWidget, so a row can go
    // on to connect signals that only this class has, such as accountantRequested or
    // detailsRequested.
    return screen;
}

// An admin page of the security console behind the session gate.
template <typename Screen, typename Holder = admin::SecurityProvider>
AppRoute securityPage(AppState *s, const QString &path)
{
    // Two builders are nested. The outer one runs each time the path is opened and makes a fresh
    // gate; the inner one is handed to the gate, and only when it runs are the Holder looked up
    // and the Screen made. This fits screens whose constructor takes exactly one holder and whose
    // signals need no extra connection; the other gated rows are written out. Screens that do not
    // work on SecurityProvider name their Holder explicitly, as the system settings row does.
    return {path, [s](const QVariantMap &) {
                return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                    return served(new Screen(s->holder<Holder>()));
                });
            }};
}

// The administrator's own page, pushed from the dashboard's drawer.
QWidget *adminProfile(AppState *s)
{
    // This page goes straight to AppNavigator::push(), whose add() serves its requests, so it is
    // not passed through served(). It is pushed without a path: routeNames() shows an empty entry
    // for it, and over another page it stands in the content column, although paths starting with
    // /admin fill the window.
    return new admin::AdminProfileScreen(s->holder<admin::AdminProvider>(),
                                         s->holder<admin::TwoFactorProvider>());
}

// A free coroutine: its arguments live in its own frame, not in the exporter's captures.
QCoro::Task<void> exportStatement(QObject *context, QPointer<AppState> state,
                                  ClientReportPdfRequest request)
{
    // The pointer turns null when the AppState is destroyed, which can happen while an exporter is
    // still held by a screen. The exception is thrown inside a coroutine, so the caller meets it
    // when awaiting the task, not at the call itself.
    if (!state)
        throw std::runtime_error("PDF documents are not available in this build.");
    // The request belongs to this coroutine, so its contents are moved out and it must not be read
    // after this line.
    StatementPdfInput input = ClientReportPdf::toStatementPdfInput(std::move(request));
    // The cast gives nullptr when context is null or is not a widget, and the service then
    // receives that null. Both holders are looked up before the first co_await, so the check of
    // state above still holds here; a lookup placed after a wait would need a new check.
    auto run = PdfExportService::generateClientReport(qobject_cast<QWidget *>(context),
                                                      state->holder<AuthProvider>(),
                                                      state->holder<PermissionProvider>(),
                                                      std::move(input));
    // A failure of the PDF service passes through this await to whoever awaits the export. State
    // is not read again after the wait.
    co_await std::move(run);
}

// The entry and sign-in pages, and the accountant's and the client's working pages.
AppRouteTable signInAndWorkRoutes(AppState *s)
{
    // The navigator takes the first row whose path is equal, so a second row with the same path
    // would never be reached. The paths /, /login, /dashboard and /client-dashboard are also
    // listed in fillsTheWindow() in app_navigator.cpp; renaming one here alone would move that
    // page into the content column whenever it is opened over another.
    return {
        {QStringLiteral("/"), [s](const QVariantMap &) { return new AppEntryScreen(*s); }},
        {QStringLiteral("/login"),
         [s](const QVariantMap &) {
             return new LoginScreen(s->holder<AuthProvider>(), s->holder<PermissionProvider>());
         }},
        {QStringLiteral("/dashboard"),
         [s](const QVariantMap &) {
             return new AccountantShell(AccountantShell::Environment::fromAppState(*s));
         }},
        {QStringLiteral("/client-dashboard"),
         [s](const QVariantMap &) {
             ClientDashboardScreen::Environment env;
             env.auth = s->holder<AuthProvider>();
             env.client = s->holder<ClientProvider>();
             env.notifications = s->holder<ClientNotificationProvider>();
             env.theme = s->holder<ThemeProvider>();
             env.connectivity = s->holder<ConnectivityProvider>();
             // The other fields are holders looked up now, but the exporter keeps a guarded
             // pointer to the state and looks its holders up at each export, so it uses the ones
             // present at that moment.
             env.exportPdf = statementPdfExporter(*s);
             return new ClientDashboardScreen(env);
         }},
        {QStringLiteral("/clients"),
         [s](const QVariantMap &) {
             return new ClientListScreen(s->holder<PermissionProvider>());
         }},
        {QStringLiteral("/add-client"),
         [s](const QVariantMap &) { return new AddClientScreen(s->holder<PermissionProvider>()); }},
        {QStringLiteral("/transactions"),
         [s](const QVariantMap &) {
             return new TransactionListScreen(s->holder<AuthProvider>(),
                                              s->holder<PermissionProvider>());
         }},
        {QStringLiteral("/add-transaction"),
         [s](const QVariantMap &) {
             // The screen is an argument of the guard, so it is built first, whatever the guard
             // then decides to show. The guard gets the permission holder and the screen's key;
             // the screen itself takes only the sign-in holder.
             return new ScreenGuard(s->holder<PermissionProvider>(),
                                    QStringLiteral("add_transaction_screen"),
                                    new AddTransactionScreen(s->holder<AuthProvider>()));
         }},
        {QStringLiteral("/client-reports"),
         [s](const QVariantMap &arguments) {
             // The at-a-glance list opens the statement with the tapped client's id.
             const QVariant id = arguments.value(QStringLiteral("initialClientId"));
             // A missing key yields an invalid QVariant and so no initial client: opened with no
             // arguments the screen gets nullopt, with initialClientId set to c7 it gets c7. An
             // empty but non-null text still counts as an id and is passed on.
             return new ClientReportsScreen(
                 {s->holder<AuthProvider>(), s->holder<PermissionProvider>(),
                  statementPdfExporter(*s)},
                 id.isNull() || !id.isValid() ? std::nullopt
                                              : std::optional<QString>(id.toString()));
         }},
        {QStringLiteral("/register"),
         [s](const QVariantMap &) {
             return new RegisterScreen(s->holder<AuthProvider>(), s->holder<PermissionProvider>());
         }},
        {QStringLiteral("/pending-approval"),
         [](const QVariantMap &) { return new PendingApprovalScreen; }},
    };
}

// Notifications, profile, settings, backup, archive, lock, sync and encryption.
AppRouteTable accountRoutes(AppState *s)
{
    // None of these paths starts with /admin or is one of the homes, so each of these pages stands
    // in the content column when opened over another page and fills the window only as the first
    // one.
    return {
        {QStringLiteral("/accountant-notifications"),
         [s](const QVariantMap &) {
             return new AccountantNotificationsScreen(s->holder<AccountantNotificationProvider>());
         }},
        {QStringLiteral("/client-notifications"),
         [s](const QVariantMap &) {
             // The two holders are tied together on each opening of the page and before the screen
             // is made, so the screen's constructor already meets counts that know the portal.
             // Both calls get the same portal pointer.
             auto *counts = s->holder<ClientNotificationProvider>();
             auto *portal = s->holder<ClientProvider>();
             // The bell's total counts the portal's unread transaction notices too.
             counts->setClientProvider(portal);
             return new ClientNotificationsScreen(counts, portal);
         }},
        {QStringLiteral("/notification-preferences"),
         [s](const QVariantMap &) {
             return new NotificationPreferencesScreen(s->holder<NotificationPreferencesProvider>());
         }},
        {QStringLiteral("/accountant-profile"),
         [s](const QVariantMap &) {
             return new AccountantProfileScreen(s->holder<AuthProvider>(),
                                                s->holder<SessionProvider>(),
                                                s->holder<TwoFactorProvider>());
         }},
        {QStringLiteral("/accountant-settings"),
         [s](const QVariantMap &) {
             return new AccountantSettingsScreen(s->holder<LocaleProvider>(),
                                                 s->holder<ThemeProvider>());
         }},
        {QStringLiteral("/accountant-backup"),
         [s](const QVariantMap &) {
             return new AccountantBackupScreen(s->holder<CloudBackupProvider>());
         }},
        {QStringLiteral("/client-archive"),
         [](const QVariantMap &) { return new ClientArchiveScreen; }},
        {QStringLiteral("/quorvel-lock"),
         [s](const QVariantMap &) {
             return new QuorvelLockSettingsScreen(s->holder<AuthProvider>());
         }},
        {QStringLiteral("/sync-center"),
         [s](const QVariantMap &) { return new SyncCenterScreen(s->holder<SyncV2Provider>()); }},
        {QStringLiteral("/encrypted-client-access"),
         [](const QVariantMap &) { return new E2eeClientManagementScreen; }},
        {QStringLiteral("/encrypted-devices"),
         [s](const QVariantMap &) {
             return new E2eeDeviceManagementScreen(s->holder<SyncV2Provider>());
         }},
    };
}

// The accountant's two-step sign-in: its verification and its set-up.
AppRouteTable twoFactorRoutes(AppState *s)
{
    return {
        {QStringLiteral("/accountant-two-factor-verification"),
         [s](const QVariantMap &arguments) {
             const auto given = TwoFactorVerificationArguments::from(arguments);
             // This constructor takes the accountant's plain arguments and holders. The
             // administrator's sign-in below shows the same screen through its other constructor,
             // which takes a ready TwoFactorVerificationState.
             return new TwoFactorVerificationScreen(
                 given.userId, given.twoFAToken, s->holder<AuthProvider>(),
                 s->holder<PermissionProvider>(), s->holder<TwoFactorProvider>());
         }},
        {QStringLiteral("/accountant-two-factor-setup"),
         [s](const QVariantMap &arguments) {
             // This is a changeable copy, since the missing fields are filled in below before the
             // screen is made.
             auto given = TwoFactorSetupArguments::from(arguments);
             // Opened without an account (the route alone): the set-up is the signed-in
             // accountant's, as the service sets up two-step sign-in only for the caller.
             auto *auth = s->holder<AuthProvider>();
             // All conditions must hold: a given userId is never replaced, and another userType
             // keeps its empty userId. With nobody signed in the fields also stay as they came,
             // and the screen opens with an empty userId.
             if (given.userId.isEmpty() && given.userType == QLatin1String("accountant") && auth &&
                 auth->accountant()) {
                 given.userId = auth->accountant()->id;
                 // The phone number stands in for the email only when none was given. For an empty
                 // userId and signed-in accountant a1, the screen gets a1 and the phone number;
                 // with userId a9 given, this block is skipped and an empty email stays empty.
                 if (given.userEmail.isEmpty())
                     given.userEmail = auth->accountant()->phoneNumber;
             }
             return new TwoFactorSetupScreen(given.userId, given.userType, given.userEmail,
                                             s->holder<TwoFactorProvider>());
         }},
    };
}

// The administrators' console: its sign-in, and its pages behind the console's session gate.
AppRouteTable consoleRoutes(AppState *s)
{
    return {
        {QStringLiteral("/admin-login"),
         [s](const QVariantMap &arguments) {
             // The sign-in page is itself what the row returns, with no gate around it, so the
             // navigator serves it and served() is not needed.
             auto *screen = new admin::AdminLoginScreen(s->holder<admin::AdminProvider>());
             // Without a notice argument this sets an empty text.
             screen->setNotice(arguments.value(QStringLiteral("notice")).toString());
             // The screen is also the context object, so the connection ends with it and the
             // captured screen pointer is not used after its destruction.
             QObject::connect(
                 screen, &admin::AdminLoginScreen::twoFactorRequested, screen,
                 [s, screen](const QString &userId, const QString &twoFaToken) {
                     auto *twoFactor = s->holder<admin::TwoFactorProvider>();
                     // The navigator is looked up when the signal arrives because the screen has
                     // no parent yet while the row builds it. Replacing the sign-in page means
                     // that going back from verification does not return to it. The old page is
                     // removed with deleteLater(), so it outlives this handler although its own
                     // signal started the change. Outside a navigator no page is made.
                     if (auto *navigator = AppNavigator::of(screen))
                         navigator->pushReplacement(
                             new TwoFactorVerificationScreen(new TwoFactorVerificationState(
                                 TwoFactorVerificationState::UserKind::administrator, userId,
                                 twoFaToken, admin::TwoFactorProvider::signInSources(twoFactor),
                                 twoFactor)));
                 });
             return screen;
         }},
        {QStringLiteral("/admin-notifications"),
         [s](const QVariantMap &) {
             return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                 auto *screen = served(
                     new admin::NotificationsCenterScreen(s->holder<admin::NotificationProvider>()));
                 // Connected inside the gate's builder, so each screen the gate makes gets its own
                 // connection, which ends with that screen.
                 QObject::connect(screen, &admin::NotificationsCenterScreen::accountantRequested,
                                  screen, [s, screen](const QString &id) {
                                      pushAccountantDetails(*s, screen, id);
                                  });
                 return screen;
             });
         }},
        {QStringLiteral("/admin-dashboard"),
         [s](const QVariantMap &) {
             return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                 auto *screen = served(new admin::AdminDashboardScreen(
                     s->holder<admin::AdminProvider>(), s->holder<admin::NotificationProvider>(),
                     s->holder<admin::SystemProvider>()));
                 // The drawer's request pushes the profile over the dashboard, which stays in the
                 // stack below; popping the profile shows the same dashboard again.
                 QObject::connect(screen, &admin::AdminDashboardScreen::profileRequested, screen,
                                  [s, screen] {
                                      if (auto *navigator = AppNavigator::of(screen))
                                          navigator->push(adminProfile(s));
                                  });
                 return screen;
             });
         }},
        {QStringLiteral("/admin-accountants"),
         [s](const QVariantMap &) {
             return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                 auto *screen = served(
                     new admin::AccountantManagementScreen(s->holder<admin::AdminProvider>()));
                 QObject::connect(screen, &admin::AccountantManagementScreen::detailsRequested,
                                  screen, [s, screen](const QString &id) {
                                      pushAccountantDetails(*s, screen, id);
                                  });
                 return screen;
             });
         }},
        {QStringLiteral("/admin-clients"),
         [s](const QVariantMap &) {
             return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                 // This screen needs two holders, which securityPage() cannot pass, so the row is
                 // written out. The backup row below is written out for the same reason.
                 return served(new admin::ClientManagementScreen(
                     s->holder<admin::AdminClientProvider>(), s->holder<admin::AdminProvider>()));
             });
         }},
        securityPage<admin::SystemSettingsScreen, admin::SystemProvider>(s, QStringLiteral("/admin/system-settings")),
        {QStringLiteral("/admin/backup-management"),
         [s](const QVariantMap &) {
             return new AdminSessionGate(s->holder<admin::AdminProvider>(), [s] {
                 return served(new admin::BackupManagementScreen(
                     s->holder<admin::SystemProvider>(), s->holder<CloudBackupProvider>()));
             });
         }},
        securityPage<admin::SystemHealthScreen, admin::SystemProvider>(s, QStringLiteral("/admin/system-health")),
        securityPage<admin::SecurityDashboardScreen>(s, QStringLiteral("/admin/security-dashboard")),
        securityPage<admin::AuditLogsScreen>(s, QStringLiteral("/admin/audit-logs")),
        securityPage<admin::SessionManagementScreen>(s, QStringLiteral("/admin/session-management")),
        securityPage<admin::IpWhitelistScreen>(s, QStringLiteral("/admin/ip-whitelist")),
        securityPage<admin::SecurityEventsScreen>(s, QStringLiteral("/admin/security-events")),
    };
}

} // namespace

ClientReportPdf::Exporter statementPdfExporter(AppState &state)
{
    // A guarded pointer, not the reference, goes into the exporter, because the exporter is a
    // value that screens keep and it may outlive the state.
    QPointer<AppState> registry(&state);
    return [registry](QObject *context, ClientReportPdfRequest request) {
        // The lambda is an ordinary function that copies the pointer and moves the request into
        // the coroutine's parameters. The exporter can therefore be destroyed while an export is
        // still waiting.
        return exportStatement(context, registry, std::move(request));
    };
}

AppRouteTable appRoutes(AppState &state)
{
    AppState *s = &state;
    // Making the table looks up no holder and builds no page; the rows only capture the pointer,
    // and the work happens when a path is opened.
    AppRouteTable routes = signInAndWorkRoutes(s);
    // Each list is appended row by row, so the order of these calls is the order of the table: 11
    // rows, then 11, 2 and 13, and the 2 below make 39.
    routes << accountRoutes(s) << twoFactorRoutes(s) << consoleRoutes(s);
    // The path still makes a difference to the layout: opened over another page,
    // /admin/device-management fills the window because it starts with /admin, while
    // /device-management stands in the content column.
    routes << AppRouteTable{
        // One page under two paths.
        {QStringLiteral("/admin/device-management"),
         [](const QVariantMap &) { return new DeviceManagementScreen; }},
        {QStringLiteral("/device-management"),
         [](const QVariantMap &) { return new DeviceManagementScreen; }},
    };
    return routes;
}

QWidget *pushAccountantDetails(AppState &state, const QWidget *from, const QString &accountantId)
{
    // The search starts at the parent of from, and a null from finds nothing.
    AppNavigator *navigator = AppNavigator::of(from);
    if (!navigator)
        return nullptr;
    // The page is made only once a navigator is known, so no page is left without an owner when
    // there is none. It is pushed without a path, and currentRoute() is empty while it is on top.
    return navigator->push(
        new admin::AccountantDetailsScreen(accountantId, state.holder<admin::AdminProvider>()));
}
