// The holder registry: how each shared holder is made. One makeHolder() overload and one
// instantiation line per holder; see app/app_state.h for the steps of adding one.
#include "app/app_state.h"

#include "admin/providers/admin_client_provider.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/security_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/providers/two_factor_provider.h"
#include "app/process_services.h"
#include "providers/accountant_notification_provider.h"
#include "providers/accountant_provider.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "providers/cloud_backup_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/locale_provider.h"
#include "providers/notification_preferences_provider.h"
#include "providers/permission_provider.h"
#include "providers/session_provider.h"
#include "providers/sync_v2_provider.h"
#include "providers/theme_provider.h"
#include "providers/transaction_notification_provider.h"
#include "providers/two_factor_provider.h"
#include "repositories/local_first_repository.h"
#include "utils/owned_task.h"

#include <algorithm>

namespace {

// --- How each holder is made --------------------------------------------------------------

// Starts restoring the stored sign-in at once; tells the process's services of sign-in and
// sign-out.
AuthProvider *makeHolder(AppState &state, AuthProvider *)
{
    return new AuthProvider(ProcessServices::signInHooks(state));
}

// Follows the sign-in holder: an accountant's profile gives the rights, anything else none.
PermissionProvider *makeHolder(AppState &state, PermissionProvider *)
{
    auto *provider = new PermissionProvider;
    provider->follow(state.holder<AuthProvider>());
    return provider;
}

// The accountant's two-step sign-in state; nothing runs until a screen asks.
TwoFactorProvider *makeHolder(AppState &, TwoFactorProvider *)
{
    return new TwoFactorProvider;
}

// Reads the local store through the API client when a screen asks.
AccountantProvider *makeHolder(AppState &, AccountantProvider *)
{
    return new AccountantProvider;
}

SessionProvider *makeHolder(AppState &, SessionProvider *)
{
    return new SessionProvider;
}

// Loads the stored theme once control returns to the event loop.
ThemeProvider *makeHolder(AppState &, ThemeProvider *)
{
    return new ThemeProvider;
}

// The stored language loads in the background; the device language shows until then.
LocaleProvider *makeHolder(AppState &, LocaleProvider *)
{
    auto *provider = new LocaleProvider;
    OwnedTask::start(provider, provider->initialize(), "initialize");
    return provider;
}

// The client's own data and the notification holders; nothing runs until a screen asks.
ClientProvider *makeHolder(AppState &, ClientProvider *)
{
    return new ClientProvider;
}

AccountantNotificationProvider *makeHolder(AppState &, AccountantNotificationProvider *)
{
    return new AccountantNotificationProvider;
}

ClientNotificationProvider *makeHolder(AppState &, ClientNotificationProvider *)
{
    return new ClientNotificationProvider;
}

TransactionNotificationProvider *makeHolder(AppState &, TransactionNotificationProvider *)
{
    return new TransactionNotificationProvider;
}

NotificationPreferencesProvider *makeHolder(AppState &, NotificationPreferencesProvider *)
{
    return new NotificationPreferencesProvider;
}

// The backup screen starts its service when it first opens.
CloudBackupProvider *makeHolder(AppState &, CloudBackupProvider *)
{
    return new CloudBackupProvider;
}

// Binds to the signed-in workspace at once, and again whenever the sign-in changes, so the
// sync centre always shows the account that is signed in now.
SyncV2Provider *makeHolder(AppState &state, SyncV2Provider *)
{
    auto *provider = new SyncV2Provider;
    OwnedTask::start(provider, provider->initialize(), "initialize");
    if (AuthProvider *auth = state.holder<AuthProvider>()) {
        QObject::connect(auth, &AuthProvider::changed, provider, [provider] {
            OwnedTask::start(provider, provider->initialize(), "initialize");
        });
    }
    return provider;
}

// Listens to connectivity changes at once.
ConnectivityProvider *makeHolder(AppState &, ConnectivityProvider *)
{
    return new ConnectivityProvider;
}

// The administrator's two-factor state; emptied by the session holder at sign-out.
admin::TwoFactorProvider *makeHolder(AppState &, admin::TwoFactorProvider *)
{
    return new admin::TwoFactorProvider;
}

// Restores a stored administrator session in the background.
admin::AdminProvider *makeHolder(AppState &state, admin::AdminProvider *)
{
    return new admin::AdminProvider(state.holder<admin::TwoFactorProvider>());
}

// Forgets the administrator's security data when the administrator signs out.
admin::SecurityProvider *makeHolder(AppState &state, admin::SecurityProvider *)
{
    auto *provider = new admin::SecurityProvider;
    QObject::connect(state.holder<admin::AdminProvider>(), &admin::AdminProvider::signedOut,
                     provider, &admin::SecurityProvider::clearForSignOut);
    return provider;
}

// The console's client, notification and system holders forget the administrator's data
// when the administrator signs out.
admin::AdminClientProvider *makeHolder(AppState &state, admin::AdminClientProvider *)
{
    auto *provider = new admin::AdminClientProvider;
    QObject::connect(state.holder<admin::AdminProvider>(), &admin::AdminProvider::signedOut,
                     provider, &admin::AdminClientProvider::clearForSignOut);
    return provider;
}

admin::NotificationProvider *makeHolder(AppState &state, admin::NotificationProvider *)
{
    auto *provider = new admin::NotificationProvider;
    QObject::connect(state.holder<admin::AdminProvider>(), &admin::AdminProvider::signedOut,
                     provider, &admin::NotificationProvider::clearForSignOut);
    return provider;
}

// Cloud entries of the backup list go through the cloud backup holder.
admin::SystemProvider *makeHolder(AppState &state, admin::SystemProvider *)
{
    auto *provider = new admin::SystemProvider(state.holder<CloudBackupProvider>());
    QObject::connect(state.holder<admin::AdminProvider>(), &admin::AdminProvider::signedOut,
                     provider, &admin::SystemProvider::clearForSignOut);
    return provider;
}

admin::AccountantManagementProvider *makeHolder(AppState &, admin::AccountantManagementProvider *)
{
    return new admin::AccountantManagementProvider;
}

admin::AdminDashboardProvider *makeHolder(AppState &, admin::AdminDashboardProvider *)
{
    return new admin::AdminDashboardProvider;
}

} // namespace

// --- The 23 holders in registration order ----------------------------------------------------

QList<AppState::Slot> AppState::holderSlots()
{
    return {
        {"AuthProvider", true},
        {"ClientProvider", true},
        {"AccountantProvider", true},
        {"PermissionProvider", true},
        {"AccountantNotificationProvider", true},
        {"ClientNotificationProvider", true},
        {"TransactionNotificationProvider", true},
        {"NotificationPreferencesProvider", true},
        {"SessionProvider", true},
        {"AdminProvider", true},
        {"AdminClientProvider", true},
        {"NotificationProvider", true},
        {"AdminDashboardProvider", true},
        {"AccountantManagementProvider", true},
        {"TwoFactorProvider (accountant)", true},
        {"TwoFactorProvider (admin console)", true},
        {"SystemProvider", true},
        {"CloudBackupProvider", true},
        {"SecurityProvider", true},
        {"ThemeProvider", true},
        {"LocaleProvider", true},
        {"ConnectivityProvider", true},
        {"SyncV2Provider", true},
    };
}

template <typename T> T *AppState::holder()
{
    if (QObject *existing = find(typeid(T)))
        return static_cast<T *>(existing);
    if (m_disposing)
        return nullptr;
    T *made = makeHolder(*this, static_cast<T *>(nullptr));
    adopt(typeid(T), T::staticMetaObject.className(), made);
    return made;
}

template AuthProvider *AppState::holder<AuthProvider>();
template AccountantProvider *AppState::holder<AccountantProvider>();
template PermissionProvider *AppState::holder<PermissionProvider>();
template SessionProvider *AppState::holder<SessionProvider>();
template ThemeProvider *AppState::holder<ThemeProvider>();
template LocaleProvider *AppState::holder<LocaleProvider>();
template ConnectivityProvider *AppState::holder<ConnectivityProvider>();
template TwoFactorProvider *AppState::holder<TwoFactorProvider>();
template ClientProvider *AppState::holder<ClientProvider>();
template AccountantNotificationProvider *AppState::holder<AccountantNotificationProvider>();
template ClientNotificationProvider *AppState::holder<ClientNotificationProvider>();
template TransactionNotificationProvider *AppState::holder<TransactionNotificationProvider>();
template NotificationPreferencesProvider *AppState::holder<NotificationPreferencesProvider>();
template admin::AdminProvider *AppState::holder<admin::AdminProvider>();
template admin::TwoFactorProvider *AppState::holder<admin::TwoFactorProvider>();
template admin::AccountantManagementProvider *AppState::holder<admin::AccountantManagementProvider>();
template admin::AdminDashboardProvider *AppState::holder<admin::AdminDashboardProvider>();
template admin::SecurityProvider *AppState::holder<admin::SecurityProvider>();
template CloudBackupProvider *AppState::holder<CloudBackupProvider>();
template SyncV2Provider *AppState::holder<SyncV2Provider>();
template admin::AdminClientProvider *AppState::holder<admin::AdminClientProvider>();
template admin::NotificationProvider *AppState::holder<admin::NotificationProvider>();
template admin::SystemProvider *AppState::holder<admin::SystemProvider>();

// --- Registry mechanics -----------------------------------------------------------------------

AppState::AppState(QObject *parent) : QObject(parent) {}

AppState::~AppState()
{
    m_disposing = true;
    ProcessServices::disposeSyncCoordinator();
    LocalFirstRepository::disposeConnectivityStream();
    while (!m_holders.isEmpty())
        delete m_holders.takeLast().holder;
}

QStringList AppState::madeHolders() const
{
    QStringList names;
    for (const Entry &entry : m_holders)
        names << entry.name;
    return names;
}

QObject *AppState::find(std::type_index type) const
{
    const auto it = std::find_if(m_holders.begin(), m_holders.end(),
                                 [&](const Entry &entry) { return entry.type == type; });
    return it == m_holders.end() ? nullptr : it->holder;
}

QObject *AppState::adopt(std::type_index type, const char *name, QObject *holder)
{
    m_holders.append(Entry{type, QString::fromLatin1(name), holder});
    return holder;
}
