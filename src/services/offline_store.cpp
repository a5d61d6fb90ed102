/*
 * Turns the signed-in identity into the handle that local operations start from. open() awaits its
 * steps one after another, so a step that throws leaves the later ones undone, and the handle is
 * given out only after the transaction on the workspace row has finished.
 */
#include "services/offline_store.h"

#include "local/workspace_bootstrap.h"
#include "local/workspace_identity.h"
#include "services/device_identity_service.h"
#include "utils/iso_date_time.h"

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<OfflineStore::WorkspaceDb> OfflineStore::open()
{
    QCoro::Task<WorkspaceIdentity> identityTask = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await identityTask;
    QCoro::Task<std::shared_ptr<LocalDatabase>> databaseTask = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> database = co_await databaseTask;
    QCoro::Task<QString> deviceTask = DeviceIdentityService::getDeviceId();
    const QString deviceId = co_await deviceTask;
    const QString stamp = IsoDateTime::nowStamp();

    // The job owns copies of the identity and the stamp, so it does not refer to locals of this
    // coroutine.
    auto bootstrap = [identity, stamp](Db &t) { WorkspaceBootstrap::ensure(t, identity, stamp); };
    QCoro::Task<void> bootstrapped = database->transaction(std::move(bootstrap));
    co_await bootstrapped;
    co_return WorkspaceDb{std::move(database), identity.wsId(), deviceId};
}

QCoro::Task<QString> OfflineStore::workspaceId()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    co_return handle.wsId;
}
