#include "ledger/offline_store.h"

#include "local/device_identity_service.h"
#include "local/sql_error.h"
#include "local/workspace_bootstrap.h"
#include "local/workspace_identity.h"
#include "utils/iso_date_time.h"

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<OfflineStore::WorkspaceDb> OfflineStore::open()
{
    QCoro::Task<WritableWorkspaceDb> opening = openForWrite();
    const WritableWorkspaceDb handle = co_await opening;
    std::shared_ptr<LocalDatabase> database = handle.database;

    // Every read comes through here: a refresh that would only move the row's stamp would make
    // each read a committed write, flushed to disk.
    auto isCurrent = handle.workspaceIsCurrent;
    QCoro::Task<bool> looking = database->read(std::move(isCurrent));
    if (co_await looking)
        co_return WorkspaceDb{std::move(database), handle.wsId, handle.deviceId};

    auto bootstrap = handle.refreshWorkspace;
    QCoro::Task<void> bootstrapped = database->transaction(std::move(bootstrap));
    std::exception_ptr refreshFailure;
    try {
        co_await bootstrapped;
    } catch (const SqlError &error) {
        if (!error.indicatesStorageFailure())
            throw;
        refreshFailure = std::current_exception();
    }
    if (refreshFailure) {
        // A full disk refuses the refresh of the workspace row's stamp, not the data: with the
        // row in place every read still works, and a write fails on its own storage error.
        auto rowExists = [wsId = handle.wsId](Db &db) {
            return db
                .queryOne(QStringLiteral("SELECT 1 FROM workspace WHERE ws_id = ? LIMIT 1;"),
                          {wsId})
                .has_value();
        };
        QCoro::Task<bool> checking = database->read(std::move(rowExists));
        if (!co_await checking)
            std::rethrow_exception(refreshFailure);
    }
    co_return WorkspaceDb{std::move(database), handle.wsId, handle.deviceId};
}

QCoro::Task<OfflineStore::WritableWorkspaceDb> OfflineStore::openForWrite()
{
    QCoro::Task<WorkspaceIdentity> identityTask = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await identityTask;
    QCoro::Task<std::shared_ptr<LocalDatabase>> databaseTask = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> database = co_await databaseTask;
    QCoro::Task<QString> deviceTask = DeviceIdentityService::getDeviceId();
    const QString deviceId = co_await deviceTask;
    const QString stamp = IsoDateTime::nowStamp();

    WritableWorkspaceDb handle;
    handle.database = std::move(database);
    handle.wsId = identity.wsId();
    handle.deviceId = deviceId;
    handle.refreshWorkspace = [identity, stamp](Db &t) {
        WorkspaceBootstrap::ensure(t, identity, stamp);
    };
    handle.workspaceIsCurrent = [identity](Db &db) {
        return WorkspaceBootstrap::isCurrent(db, identity);
    };
    co_return handle;
}

QCoro::Task<QString> OfflineStore::workspaceId()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    co_return handle.wsId;
}
