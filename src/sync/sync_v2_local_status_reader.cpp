/*
 * Builds the outbox picture of the synchronisation status from reads on one database handle: the
 * unacknowledged outbox rows, the cursor row and the records set aside by earlier pulls. read()
 * opens the shared database and passes readFromDatabase() to it as the query, so the SQL stays in
 * a plain synchronous function that can also run on a handle the caller already has. The reads are
 * limited to the given workspace.
 */
#include "sync/sync_v2_local_status_reader.h"

#include "local/db.h"
#include "local/local_database.h"
#include "sync/workspace_sync_apply.h"
#include "utils/value_readers.h"

#include <algorithm>

namespace {

// SUM over no rows gives NULL rather than 0, hence the fallback; a negative number is raised to 0
// as well.
qint64 count(const QVariantMap &row, const QString &column)
{
    return std::max<qint64>(0, ValueReaders::parseInt(row.value(column)).value_or(0));
}

} // namespace

SyncV2LocalQueueSnapshot EncryptedDatabaseSyncV2LocalStatusReader::readFromDatabase(
    Db &db, const QString &workspaceId)
{
    const auto row = db.queryOne(
        QStringLiteral("SELECT "
                       "SUM(CASE WHEN sync_state = 'pending' THEN 1 ELSE 0 END) AS pending_count, "
                       "SUM(CASE WHEN sync_state = 'failed' THEN 1 ELSE 0 END) AS failed_count, "
                       "SUM(CASE WHEN sync_state = 'conflict' THEN 1 ELSE 0 END) AS conflict_count "
                       "FROM change_log WHERE ws_id = ? AND sync_state <> 'acked'"),
        {workspaceId});
    SyncV2LocalQueueSnapshot snapshot;
    if (row)
        snapshot = SyncV2LocalQueueSnapshot{count(*row, QStringLiteral("pending_count")),
                                            count(*row, QStringLiteral("failed_count")),
                                            count(*row, QStringLiteral("conflict_count"))};
    // The pull saves the cursor with the moment it was applied.
    const auto cursor = db.queryOne(
        QStringLiteral("SELECT updated_at FROM sync_cursor WHERE ws_id = ?"), {workspaceId});
    if (cursor) {
        const QDateTime at = QDateTime::fromString(
            cursor->value(QStringLiteral("updated_at")).toString(), Qt::ISODateWithMs);
        // Without a cursor row, or with a stamp that does not parse, lastServiceSync keeps its
        // default.
        if (at.isValid())
            snapshot.lastServiceSync = at.toUTC();
    }
    // What the sync set aside of this workspace's pulls, newest first.
    QList<WorkspaceSyncApply::SetAsideRecord> records =
        WorkspaceSyncApply::setAsideRecords(db, workspaceId);
    // Equal times fall back to opId, so the records that make it into the shown part stay the same
    // from one read to the next.
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return a.detectedAt != b.detectedAt ? a.detectedAt > b.detectedAt : a.opId < b.opId;
    });
    // Counts all records, while the list below stops at kSetAsideShown.
    snapshot.setAsideCount = records.size();
    for (const WorkspaceSyncApply::SetAsideRecord &record : std::as_const(records)) {
        if (snapshot.setAside.size() >= SyncV2LocalQueueSnapshot::kSetAsideShown)
            break;
        SyncSetAsideOperation op;
        op.entity = record.entity;
        op.entityId = record.entityId;
        op.reason = record.reason;
        op.code = record.code;
        op.setAsideAt = QDateTime::fromString(record.detectedAt, Qt::ISODateWithMs).toUTC();
        snapshot.setAside << op;
    }
    return snapshot;
}

QCoro::Task<SyncV2LocalQueueSnapshot>
EncryptedDatabaseSyncV2LocalStatusReader::read(QString workspaceId)
{
    const std::shared_ptr<LocalDatabase> db = co_await LocalDatabase::open();
    auto query = [workspaceId](Db &t) { return readFromDatabase(t, workspaceId); };
    const SyncV2LocalQueueSnapshot snapshot = co_await db->read(std::move(query));
    co_return snapshot;
}
