/*
 * Links transactions to client periods with inserts that skip rows already present. The client row
 * is read first; if it names no current period it gets one with an id derived from the client id,
 * and the period row is then created under whichever id the client holds. The link comes last,
 * since it needs that id. Both entry points do nothing when the schema lacks the period tables or
 * column. The writes belong together, so the caller has to wrap them in a transaction.
 */
#include "ledger/client_account_period_service.h"

#include "local/db.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

namespace {

// Null and missing values both come out as an empty string, so callers need to test only for that.
QString text(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QLatin1String(key));
    return ValueReaders::isNull(value) ? QString() : value.toString();
}

// A file in the middle of its migrations may lack the period tables.
bool supportsAccountPeriods(Db &db)
{
    return db.columnNames(QStringLiteral("client")).contains(QStringLiteral("current_period_id")) &&
           db.tableExists(QStringLiteral("client_account_period")) &&
           db.tableExists(QStringLiteral("transaction_client_period"));
}

// The client's current period id (empty when there is no such client), its period row
// created when missing.
QString ensurePeriod(Db &t, const QString &clientId, const QString &at, const QString &wsId)
{
    const std::optional<QVariantMap> client = t.queryOne(
        QStringLiteral("SELECT current_period_id FROM client WHERE ws_id = ? AND client_id = ?;"),
        QVariantList{wsId, clientId});
    if (!client)
        return QString();
    QString periodId = text(*client, "current_period_id");
    if (periodId.isEmpty()) {
        periodId = QStringLiteral("period:%1:initial").arg(clientId);
        t.execute(QStringLiteral("UPDATE client SET current_period_id = ? WHERE ws_id = ? AND "
                                 "client_id = ?;"),
                  QVariantList{periodId, wsId, clientId});
    }
    // Runs even when the client already named a period, which fills in a row missing behind an
    // existing pointer. For a period that exists the insert is ignored, so opened_at keeps its
    // first value.
    t.execute(QStringLiteral("INSERT OR IGNORE INTO client_account_period (period_id, ws_id, "
                             "client_id, status, opened_at, closing_balances, transaction_count, "
                             "rev, created_at, updated_at) "
                             "VALUES (?, ?, ?, 'Active', ?, '{}', 0, 1, ?, ?);"),
              QVariantList{periodId, wsId, clientId, at, at, at});
    return periodId;
}

void associate(Db &t, const QString &txId, const QString &clientId, const QString &role,
               const QString &at, const QString &wsId)
{
    // An empty id means the workspace has no such client; the link is then skipped without an
    // error.
    const QString periodId = ensurePeriod(t, clientId, at, wsId);
    if (periodId.isEmpty())
        return;
    // Only a link whose period exists: a client pointing at a missing period (its insert
    // refused by the one-active-period rule) must not fail the write.
    t.execute(QStringLiteral("INSERT OR IGNORE INTO transaction_client_period (association_id, "
                             "ws_id, tx_id, client_id, period_id, role, created_at) "
                             "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 WHERE EXISTS "
                             "(SELECT 1 FROM client_account_period WHERE period_id = ?5);"),
              QVariantList{QStringLiteral("assoc:%1:%2:%3").arg(txId, clientId, role), wsId, txId,
                           clientId, periodId, role, at});
}

} // namespace

void ClientAccountPeriodService::ensureClientPeriod(Db &transaction, const QString &clientId,
                                                    const QString &at, const QString &wsId)
{
    if (!supportsAccountPeriods(transaction))
        return;
    ensurePeriod(transaction, clientId, at, wsId);
}

void ClientAccountPeriodService::associateTransaction(Db &transaction, const QVariantMap &row,
                                                      const QString &wsId)
{
    if (!supportsAccountPeriods(transaction))
        return;
    const QString txId = text(row, "tx_id");
    if (txId.isEmpty())
        return;
    // The row's own creation time dates both the link and a newly opened period; the current time
    // only stands in when the row has none.
    QString at = text(row, "created_at");
    if (at.isEmpty())
        at = IsoDateTime::nowStamp();
    const QString senderId = text(row, "sender_id");
    if (!senderId.isEmpty())
        associate(transaction, txId, senderId, QStringLiteral("Primary"), at, wsId);
    // With sender A and receiver B both links are written; with A on both sides only the Primary
    // one is. A row with a transfer group gets no Counterparty link, even when B differs from A.
    const QString receiverId = text(row, "receiver_id");
    if (!receiverId.isEmpty() && receiverId != senderId &&
        text(row, "transfer_group_id").trimmed().isEmpty())
        associate(transaction, txId, receiverId, QStringLiteral("Counterparty"), at, wsId);
}
