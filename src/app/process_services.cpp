#include "app/process_services.h"

#include "app/app_state.h"
#include "platform/local_notification_service.h"
#include "providers/quorvel_lock_controller.h"
#include "providers/two_factor_provider.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/owned_task.h"

#include <QCoreApplication>
#include <QPointer>

namespace ProcessServices {

void startSyncCoordinator()
{
    WorkspaceSyncCoordinator::instance().start();
}

void disposeSyncCoordinator()
{
    WorkspaceSyncCoordinator::instance().dispose();
}

QCoro::Task<void> eraseAppLock(QString accountantId)
{
    QuorvelLockController &controller = QuorvelLockController::instance();
    try {
        co_await controller.service().clear(accountantId);
    } catch (...) {
        // The sign-out goes on: a record the key store refused to delete only asks for the
        // PIN again at this accountant's next sign-in.
    }
    co_await controller.initializeFor(std::nullopt);
}

AuthProvider::Hooks signInHooks(AppState &state)
{
    AuthProvider::Hooks hooks;
    // Only a holder already made has secrets to forget; none is made for it.
    QPointer<AppState> registry(&state);
    hooks.clearSessionSecrets = [registry] {
        if (registry && registry->has<TwoFactorProvider>())
            registry->holder<TwoFactorProvider>()->clearForSignOut();
    };
    hooks.syncAuthenticated = [] {
        // Not waited for: the first pass runs on its own and drops its failures.
        OwnedTask::start(QCoreApplication::instance(),
                         WorkspaceSyncCoordinator::instance().notifyAuthenticated(),
                         "notifyAuthenticated");
    };
    hooks.syncLoggedOut = [] { WorkspaceSyncCoordinator::instance().notifyLoggedOut(); };
    hooks.eraseAppLock = [](QString accountantId) { return eraseAppLock(accountantId); };
    return hooks;
}

// The start-up bounds this step and ignores its failure.
QCoro::Task<void> initializeNotifications()
{
    auto init = LocalNotificationService::instance().initialize();
    co_await init;
}

// On the desktop the system back action is the window's own; the notice changes nothing and
// completes at once.
QCoro::Task<void> announceBackHandling()
{
    co_return;
}

} // namespace ProcessServices
