/*
 * Brings back transactions that are deleted or voided locally but live in a backup document. The
 * backup supplies only the ids: the row restored is the local one, with its removal marks cleared
 * and its revision raised. findCandidates selects and blocks rows for preview and recovery alike,
 * so both count by the same rules. The preview writes nothing, while the recovery updates the row,
 * the safe ledger and the outbox in one database transaction. The coroutine entry points check the
 * workspace id, open the database and hand it the work as a job.
 */
#include "ledger/deleted_transaction_recovery.h"

#include "ledger/safe_ledger_service.h"
#include "local/db.h"
#include "local/local_database.h"
#include "local/repos/outbox_repo.h"
#include "local/workspace_backup.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QHash>
#include <QSet>

namespace {

// A local removed row that the backup has live. Later checks only ever set blocked and do not
// clear it, so one reason is enough to hold a row back.
struct Candidate
{
    QVariantMap row;
    bool blocked = false;
};

QSet<QString> liveBackupTransactionIds(const QList<QVariantMap> &backupRows)
{
    QSet<QString> ids;
    for (const QVariantMap &row : backupRows) {
        // A row already deleted or voided in the backup gives no ground for a restore, so its id
        // is left out.
        if (!ValueReaders::isNull(row.value(QStringLiteral("deleted_at"))) ||
            !ValueReaders::isNull(row.value(QStringLiteral("voided_at"))))
            continue;
        const std::optional<QString> id =
            ValueReaders::textOrNothing(row.value(QStringLiteral("tx_id")));
        if (id && !id->trimmed().isEmpty())
            ids.insert(id->trimmed());
    }
    return ids;
}

QString transferGroupOf(const QVariantMap &row)
{
    return ValueReaders::textOrNothing(row.value(QStringLiteral("transfer_group_id")))
        .value_or(QString())
        .trimmed();
}

// The legs of an internal transfer come back together or not at all: restoring one alone
// would credit one client without debiting the other. A transfer is restorable only when
// every removed leg of it is a candidate that is free to come back.
void holdTransfersTogether(Db &db, const QString &wsId, QList<Candidate> &candidates)
{
    QHash<QString, bool> freeById;
    QSet<QString> groups;
    for (const Candidate &candidate : std::as_const(candidates)) {
        freeById.insert(ValueReaders::textForm(candidate.row.value(QStringLiteral("tx_id"))),
                        !candidate.blocked);
        const QString group = transferGroupOf(candidate.row);
        if (!group.isEmpty())
            groups.insert(group);
    }
    QSet<QString> heldGroups;
    for (const QString &group : std::as_const(groups)) {
        // The store is asked for every removed leg, because the candidates alone would not reveal
        // a leg that the backup lacks.
        const QList<QVariantMap> removedLegs = db.query(
            QStringLiteral(
                "SELECT tx_id FROM \"transaction\" WHERE ws_id = ? AND "
                "TRIM(transfer_group_id) = ? AND (deleted_at IS NOT NULL OR voided_at IS NOT "
                "NULL);"),
            {wsId, group});
        for (const QVariantMap &leg : removedLegs) {
            // The false default makes a leg outside the candidates count as not free. Example:
            // legs a and b are both removed, but only a is live in the backup. b is not found, so
            // the group is held and a is blocked.
            if (!freeById.value(ValueReaders::textForm(leg.value(QStringLiteral("tx_id"))),
                                false)) {
                heldGroups.insert(group);
                break;
            }
        }
    }
    // Rows outside a transfer have an empty group, which is never put into heldGroups, so they
    // keep their own mark.
    for (Candidate &candidate : candidates) {
        if (heldGroups.contains(transferGroupOf(candidate.row)))
            candidate.blocked = true;
    }
}

QList<Candidate> findCandidates(Db &db, const QString &wsId, const QList<QVariantMap> &backupRows)
{
    const QSet<QString> live = liveBackupTransactionIds(backupRows);
    QList<Candidate> candidates;
    if (live.isEmpty())
        return candidates;
    const QList<QVariantMap> removed =
        db.query(QStringLiteral("SELECT * FROM \"transaction\" WHERE ws_id = ? AND "
                                "(deleted_at IS NOT NULL OR voided_at IS NOT NULL);"),
                 {wsId});
    for (const QVariantMap &row : removed) {
        const QString txId = ValueReaders::textForm(row.value(QStringLiteral("tx_id")));
        if (!live.contains(txId))
            continue;
        Candidate candidate{row, false};
        // A void still waiting to be sent is acceptable, since the recovery deletes it before
        // queuing the restore. Any other unacknowledged change, or a void in conflict, blocks the
        // row, because the restore would be queued on top of something unsettled.
        const QList<QVariantMap> open = db.query(
            QStringLiteral("SELECT change_type, sync_state FROM change_log WHERE ws_id = ? AND "
                           "entity = 'transaction' AND entity_id = ? AND sync_state <> 'acked';"),
            {wsId, txId});
        for (const QVariantMap &op : open) {
            const QString type = op.value(QStringLiteral("change_type")).toString();
            const QString state = op.value(QStringLiteral("sync_state")).toString();
            if (type != QStringLiteral("void") || state == QStringLiteral("conflict"))
                candidate.blocked = true;
        }
        // Without a whole revision the restore cannot raise it.
        if (!ValueReaders::isInteger(row.value(QStringLiteral("rev"))))
            candidate.blocked = true;
        candidates.append(std::move(candidate));
    }
    // Has to come after the loop: a leg blocked by its own checks must already be marked to hold
    // back the rest of its transfer.
    holdTransfersTogether(db, wsId, candidates);
    return candidates;
}

std::optional<QList<QVariantMap>> backupTransactions(Db &db, const QByteArray &document,
                                                     const QString &wsId)
{
    const std::optional<WorkspaceBackup::Tables> tables =
        WorkspaceBackup::checkDocument(db, document, wsId);
    if (!tables)
        return std::nullopt;
    return tables->value(QStringLiteral("transaction"));
}

} // namespace

std::optional<BackupDeletedTransactionRecovery>
DeletedTransactionRecovery::previewInDatabase(Db &db, const QByteArray &document,
                                              const QString &wsId)
{
    const std::optional<QString> id = WorkspaceBackup::acceptedWorkspaceId(wsId);
    if (!id)
        return std::nullopt;
    const std::optional<QList<QVariantMap>> backupRows = backupTransactions(db, document, *id);
    if (!backupRows)
        return std::nullopt;
    BackupDeletedTransactionRecovery counts;
    // These counts hold only until the store changes; recoverInDatabase searches again and does
    // not rely on them.
    for (const Candidate &candidate : findCandidates(db, *id, *backupRows)) {
        if (candidate.blocked)
            ++counts.blockedCount;
        else
            ++counts.recoveredCount;
    }
    return counts;
}

std::optional<BackupDeletedTransactionRecovery>
DeletedTransactionRecovery::recoverInDatabase(Db &db, const QByteArray &document,
                                              const QString &wsId)
{
    const std::optional<QString> id = WorkspaceBackup::acceptedWorkspaceId(wsId);
    if (!id)
        return std::nullopt;
    return db.transaction([&](Db &t) -> std::optional<BackupDeletedTransactionRecovery> {
        // The document is checked and the candidates are searched inside the transaction, so the
        // rows judged are the rows then updated. Returning nothing here happens before any write.
        const std::optional<QList<QVariantMap>> backupRows = backupTransactions(t, document, *id);
        if (!backupRows)
            return std::nullopt;
        const QList<Candidate> candidates = findCandidates(t, *id, *backupRows);
        const QString now = IsoDateTime::nowStamp();
        OutboxRepo outbox(t);
        BackupDeletedTransactionRecovery counts;
        for (const Candidate &candidate : candidates) {
            const QString txId =
                ValueReaders::textForm(candidate.row.value(QStringLiteral("tx_id")));
            if (candidate.blocked || txId.isEmpty()) {
                ++counts.blockedCount;
                continue;
            }
            const qlonglong oldRev = candidate.row.value(QStringLiteral("rev")).toLongLong();
            // This map repeats the UPDATE below column for column, because the safe ledger and the
            // outbox are given the map and do not get the stored row from here. A column added to
            // one has to be added to the other.
            QVariantMap restored = candidate.row;
            restored.insert(QStringLiteral("voided_at"), QVariant());
            restored.insert(QStringLiteral("deleted_at"), QVariant());
            restored.insert(QStringLiteral("rev"), oldRev + 1);
            restored.insert(QStringLiteral("updated_at"), now);
            t.execute(
                QStringLiteral("UPDATE \"transaction\" SET voided_at = NULL, deleted_at = "
                               "NULL, rev = ?, updated_at = ? WHERE tx_id = ? AND ws_id = ?;"),
                {oldRev + 1, now, txId, *id});
            SafeLedgerService::reconcileTransaction(t, restored, *id);
            // The void the server has not seen is withdrawn; the restore carries the rest.
            t.execute(QStringLiteral("DELETE FROM change_log WHERE ws_id = ? AND entity = "
                                     "'transaction' AND entity_id = ? AND change_type = 'void' "
                                     "AND sync_state <> 'acked';"),
                      {*id, txId});
            // For a row at revision 4 the outbox gets the whole restored row with 4 as the old
            // revision and 5 as the new one, matching what the UPDATE stored.
            outbox.enqueue(*id, QStringLiteral("transaction"), txId, QStringLiteral("restore"),
                           restored, oldRev, oldRev + 1);
            ++counts.recoveredCount;
        }
        return counts;
    });
}

QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
DeletedTransactionRecovery::preview(QByteArray document, QString wsId)
{
    // An unaccepted id ends here, before the database is opened. previewInDatabase repeats the
    // check, which also covers direct callers.
    if (!WorkspaceBackup::acceptedWorkspaceId(wsId))
        co_return std::nullopt;
    QCoro::Task<std::shared_ptr<LocalDatabase>> opening = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> database = co_await opening;
    // The job holds its own copies of the document and the id, so it does not depend on this
    // coroutine's variables.
    auto job = [document, wsId](Db &db) { return previewInDatabase(db, document, wsId); };
    QCoro::Task<std::optional<BackupDeletedTransactionRecovery>> previewing =
        database->read(std::move(job));
    co_return co_await previewing;
}

QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
DeletedTransactionRecovery::recover(QByteArray document, QString wsId)
{
    if (!WorkspaceBackup::acceptedWorkspaceId(wsId))
        co_return std::nullopt;
    QCoro::Task<std::shared_ptr<LocalDatabase>> opening = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> database = co_await opening;
    auto job = [document, wsId](Db &db) { return recoverInDatabase(db, document, wsId); };
    // Goes through withDb where the preview uses read, because this job writes.
    QCoro::Task<std::optional<BackupDeletedTransactionRecovery>> recovering =
        database->withDb(std::move(job));
    co_return co_await recovering;
}
