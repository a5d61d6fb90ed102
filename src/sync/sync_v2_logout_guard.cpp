/*
 * Answers the sign-out question by resolving the current workspace, reading its outbox snapshot
 * and testing whether the three counts add up to more than zero; records set aside from pulls do
 * not count.
 */
#include "sync/sync_v2_logout_guard.h"

#include "ledger/offline_store.h"
#include "sync/sync_v2_local_status_reader.h"

namespace SyncV2LogoutGuard {

QCoro::Task<bool> hasUnsyncedChanges()
{
    QCoro::Task<QString> resolving = OfflineStore::workspaceId();
    const QString wsId = co_await resolving;
    EncryptedDatabaseSyncV2LocalStatusReader reader;
    QCoro::Task<SyncV2LocalQueueSnapshot> reading = reader.read(wsId);
    const SyncV2LocalQueueSnapshot snapshot = co_await reading;
    co_return snapshot.pendingCount + snapshot.failedCount + snapshot.conflictCount > 0;
}

} // namespace SyncV2LogoutGuard
