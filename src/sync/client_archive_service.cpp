/*
 * Archives, closes and restores clients and their periods through the server, while keeping the
 * local ledger in step. A preflight and a change both sync first, then require that the client's
 * current period has no unacknowledged local operations, and only then call the server. Server
 * replies are unwrapped by successData, which turns a refusal into a ClientArchiveException. After
 * an accepted change a replay sync follows, and its failure does not undo the reported success.
 * Outside work goes through the replaceable functions in m_c.
 */
#include "sync/client_archive_service.h"

#include "local/db.h"
#include "local/local_database.h"
#include "local/workspace_identity.h"
#include "net/api_service.h"
#include "sync/workspace_sync_coordinator.h"
#include "sync/workspace_sync_service.h"
#include "utils/owned_task.h"
#include "utils/service_reply.h"
#include "utils/uuid.h"
#include "utils/value_readers.h"

#include <QCoreApplication>

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcArchive, "vandrimel.client_archive")

// One query over the client's current period: the period's transactions and the transfer groups
// they belong to, joined in the database. A list of bound ids would hit SQLite's limit of 999
// parameters for a client with about a thousand current-period transactions.
const char *kUnsettledSql = R"(
SELECT COUNT(*) FROM change_log c
WHERE c.ws_id = ? AND c.sync_state <> 'acked'
  AND c.entity IN ('transaction', 'transaction_group')
  AND c.entity_id IN (
    SELECT p.tx_id FROM transaction_client_period p
    WHERE p.ws_id = ? AND p.client_id = ? AND p.period_id = ? AND p.tx_id IS NOT NULL
    UNION
    SELECT t.transfer_group_id FROM "transaction" t
    JOIN transaction_client_period p ON p.ws_id = t.ws_id AND p.tx_id = t.tx_id
    WHERE p.ws_id = ? AND p.client_id = ? AND p.period_id = ?
      AND t.transfer_group_id IS NOT NULL AND t.transfer_group_id <> ''))";

} // namespace

// --- Exception --------------------------------------------------------------------------------

ClientArchiveException::ClientArchiveException(QString message, std::optional<QString> code)
    : m_message(std::move(message)), m_code(std::move(code)), m_what(m_message.toUtf8())
{
}

// Fallback text for a refused reply that carries no message of its own.
QString ClientArchiveException::notDoneMessage()
{
    return QStringLiteral("عملیات انجام نشد.");
}

QString ClientArchiveException::clientMissingMessage()
{
    return QStringLiteral("مشتری در دستگاه پیدا نشد.");
}

QString ClientArchiveException::notSettledMessage()
{
    return QStringLiteral("ابتدا همگام\u200Cسازی معاملات این مشتری را کامل کنید.");
}

// --- Service ----------------------------------------------------------------------------------

ClientArchiveService::ClientArchiveService() : ClientArchiveService(Collaborators{}) {}

// Fills in only the collaborators the caller left empty, so one can be replaced while the others
// keep their real implementation. After construction, the methods call them without checking for
// empty functions.
ClientArchiveService::ClientArchiveService(Collaborators c) : m_c(std::move(c))
{
    if (!m_c.syncNow) {
        m_c.syncNow = [](bool replay) -> QCoro::Task<void> {
            // The service is a local of the coroutine, so it stays alive until the awaited sync
            // has finished.
            WorkspaceSyncService service;
            QCoro::Task<void> run = service.syncNow(replay);
            co_await run;
        };
    }
    if (!m_c.preflight)
        m_c.preflight = [](QString id) { return ApiService::getClientArchivePreflight(id); };
    if (!m_c.mutate) {
        m_c.mutate = [](QString id, QString action, QString command, qlonglong revision,
                        QString period, QString reason) {
            return ApiService::mutateClientLifecycle(id, action, command, revision, period, reason);
        };
    }
    if (!m_c.archive)
        m_c.archive = [] { return ApiService::getClientArchive(); };
    if (!m_c.assertSettled)
        m_c.assertSettled = [](QString id) { return assertLocalLedgerSettled(id); };
    if (!m_c.requestSyncPass) {
        // The pass is started and not awaited: the caller gets control back without learning how
        // the sync ended.
        m_c.requestSyncPass = [] {
            OwnedTask::start(QCoreApplication::instance(),
                             WorkspaceSyncCoordinator::instance().requestSync(), "requestSync");
        };
    }
}

// Accepts a reply only if success is true and data is a map; a successful reply with a list or no
// data is treated as a refusal. The thrown exception keeps the server's message and code where
// they are present, and the code stays unset otherwise.
QVariantMap ClientArchiveService::successData(const QVariantMap &result)
{
    const QVariant data = result.value(QStringLiteral("data"));
    if (ServiceReply::isTrue(result.value(QStringLiteral("success"))) &&
        data.typeId() == QMetaType::QVariantMap)
        return data.toMap();
    const QVariant message = result.value(QStringLiteral("message"));
    const QVariant code = result.value(QStringLiteral("code"));
    throw ClientArchiveException(
        ValueReaders::isNull(message) ? ClientArchiveException::notDoneMessage()
                                      : ValueReaders::textForm(message),
        ValueReaders::isNull(code) ? std::nullopt
                                   : std::optional<QString>(ValueReaders::textForm(code)));
}

// Throws unless the client exists locally and its current period has no operations waiting for
// acknowledgement. It reads only the local database, so its answer is as fresh as the last sync,
// which is why the callers here sync first.
QCoro::Task<void> ClientArchiveService::assertLocalLedgerSettled(QString clientId)
{
    QCoro::Task<WorkspaceIdentity> who = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await who;
    const QString wsId = identity.wsId();
    QCoro::Task<std::shared_ptr<LocalDatabase>> opening = LocalDatabase::open();
    std::shared_ptr<LocalDatabase> db = co_await opening;
    // -1: no client row; -2: settled; else the number of unsettled operations.
    auto check = [wsId, clientId](Db &d) -> qlonglong {
        const std::optional<QVariantMap> row = d.queryOne(
            QStringLiteral("SELECT current_period_id FROM client WHERE ws_id = ? AND client_id = ?"),
            {wsId, clientId});
        if (!row)
            return -1;
        const QVariant period = row->value(QStringLiteral("current_period_id"));
        // Without a current period there are no current-period operations to wait for, so the
        // client counts as settled.
        if (ValueReaders::isNull(period))
            return -2;
        const QString periodId = ValueReaders::textForm(period);
        // The values follow the order of the seven placeholders: the workspace for the change log,
        // then workspace, client and period for each half of the UNION.
        const QVariant count = d.scalar(QString::fromLatin1(kUnsettledSql),
                                        {wsId, wsId, clientId, periodId, wsId, clientId, periodId});
        const std::optional<qint64> n = ValueReaders::parseInt(count);
        // A count of 0 gives -2 and a count of 3 gives 3. A count that cannot be read gives 1, so
        // doubt blocks the change, and the minimum of 1 keeps a count from being mistaken for the
        // negative markers.
        return n && *n == 0 ? -2 : qMax<qlonglong>(1, n.value_or(1));
    };
    // The check holds its own copies of the ids, and db stays in this coroutine's frame, so both
    // last through the read.
    QCoro::Task<qlonglong> reading = db->read(std::move(check));
    const qlonglong outcome = co_await reading;
    if (outcome == -1)
        throw ClientArchiveException(ClientArchiveException::clientMissingMessage());
    // Only this failure carries a code here, which lets a caller tell unfinished syncing from a
    // missing client.
    if (outcome != -2) {
        throw ClientArchiveException(ClientArchiveException::notSettledMessage(),
                                     ClientArchiveException::notSettledCode());
    }
}

QCoro::Task<ArchivePreflight> ClientArchiveService::preflight(QString clientId) const
{
    // The sync must come before the settled check, because it gives pending operations the chance
    // to be acknowledged. An exception from either step ends the preflight before the server is
    // asked.
    QCoro::Task<void> sync = m_c.syncNow(false);
    co_await sync;
    QCoro::Task<void> settled = m_c.assertSettled(clientId);
    co_await settled;
    QCoro::Task<QVariantMap> ask = m_c.preflight(clientId);
    const QVariantMap result = co_await ask;
    co_return ArchivePreflight::fromJson(successData(result));
}

QCoro::Task<qlonglong> ClientArchiveService::preflightRevision(QString clientId) const
{
    QCoro::Task<ArchivePreflight> checking = preflight(clientId);
    const ArchivePreflight answered = co_await std::move(checking);
    // Revision 1 stands in when the answer holds no lifecycle revision.
    co_return answered.lifecycleRevision.value_or(1);
}

// Common path of the four public changes. It uses m_c again after each suspension, so the service
// must outlive the returned task. The expected revision is passed on to the server as the caller
// gave it; it is not refreshed by the sync here.
QCoro::Task<QVariantMap> ClientArchiveService::mutate(QString clientId, QString action,
                                                      qlonglong expectedRevision, QString periodId,
                                                      QString reason) const
{
    QCoro::Task<void> sync = m_c.syncNow(false);
    co_await sync;
    QCoro::Task<void> settled = m_c.assertSettled(clientId);
    co_await settled;
    // Each call makes a new command id, so calling mutate again sends a separate command and not a
    // repeat of the earlier one.
    QCoro::Task<QVariantMap> send =
        m_c.mutate(clientId, action, Uuid::v4(), expectedRevision, periodId, reason);
    const QVariantMap result = co_await send;
    // This throws on a refusal, so the replay below runs only for a change the server accepted.
    const QVariantMap data = successData(result);
    // The server has carried the change out: a failing replay must not report it as failed
    // (a retry would be refused for its stale revision). The next sync pass brings it in.
    try {
        QCoro::Task<void> replay = m_c.syncNow(true);
        co_await replay;
    } catch (const std::exception &e) {
        // The failure is logged and a later pass requested, then control falls through to return
        // the server's data as a success.
        qCWarning(lcArchive) << "replay sync after" << action << "failed:" << e.what();
        m_c.requestSyncPass();
    }
    co_return data;
}

QCoro::Task<QVariantMap> ClientArchiveService::archiveCurrentPeriod(QString clientId,
                                                                    qlonglong expectedRevision,
                                                                    QString reason) const
{
    // The period id is left null here; restorePeriod is the one change that names a period. The
    // task from mutate is returned directly, and its by-value parameters keep the arguments alive
    // while it is suspended.
    return mutate(clientId, QStringLiteral("archive-period"), expectedRevision, QString(), reason);
}

QCoro::Task<QVariantMap> ClientArchiveService::closeAccount(QString clientId,
                                                            qlonglong expectedRevision,
                                                            QString reason) const
{
    return mutate(clientId, QStringLiteral("close"), expectedRevision, QString(), reason);
}

QCoro::Task<QVariantMap> ClientArchiveService::restorePeriod(QString clientId, QString periodId,
                                                             qlonglong expectedRevision) const
{
    // Restoring sends no reason, in contrast to archiving and closing, which pass on the caller's
    // text.
    return mutate(clientId, QStringLiteral("restore-period"), expectedRevision, periodId, QString());
}

QCoro::Task<QVariantMap> ClientArchiveService::restoreAccount(QString clientId,
                                                              qlonglong expectedRevision) const
{
    return mutate(clientId, QStringLiteral("restore"), expectedRevision, QString(), QString());
}

// Asks the server directly, without the sync and settled check that changes need, so unsent local
// operations do not block viewing the archive. A refused reply throws from successData before any
// parsing.
QCoro::Task<ClientArchive> ClientArchiveService::listArchive() const
{
    QCoro::Task<QVariantMap> ask = m_c.archive();
    const QVariantMap result = co_await ask;
    co_return ClientArchive::fromJson(successData(result));
}
