// Reads and balances of the offline store, answered from the local database alone. Balances
// are summed by SQL in one statement per call, following LedgerBalanceRule.
#include "services/offline_store.h"

#include "services/ledger_balance_rule.h"
#include "services/offline_store_rows.h"
#include "utils/value_readers.h"

#include <stdexcept>

namespace {

// Every column of the transaction plus the names of both parties, looked up whatever the
// client's state.
const QString kTransactionWithNames = QStringLiteral(
    "SELECT t.*, s.full_name AS sender_name, s.father_name AS sender_father_name, "
    "r.full_name AS receiver_name, r.father_name AS receiver_father_name "
    "FROM \"transaction\" t "
    "LEFT JOIN client s ON s.client_id = t.sender_id AND s.ws_id = t.ws_id "
    "LEFT JOIN client r ON r.client_id = t.receiver_id AND r.ws_id = t.ws_id ");

// Repeats tx_id under "id", so transactions and clients carry their identifier under the same key.
// The list is taken by value and moved along, so the caller's own rows stay as they were.
QList<QVariantMap> withTxIds(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("id"), row.value(QStringLiteral("tx_id")));
    return rows;
}

// The counterpart for client rows. The query must select client_id, or "id" would hold an invalid
// value.
QList<QVariantMap> withClientIds(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("id"), row.value(QStringLiteral("client_id")));
    return rows;
}

// Takes numbers as they are, parses text after trimming and counts the rest as zero: " 12.5 "
// gives 12.5, while "abc" and NULL give 0.0.
double realOf(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0.0;
    }
    return 0.0;
}

// The net of each currency, summed per client over the links of active periods.
QString netColumns(const QString &tx, const QString &client)
{
    // Each column is named by its currencyBalanceKey, the key under which the outer query and the
    // result map look it up. TOTAL is SQLite's sum that gives 0.0 and not NULL when nothing
    // matches, so deposits of 500 without any withdrawal give 500.0 where SUM would give NULL.
    QStringList columns;
    for (Currency currency : LedgerBalanceRule::currencies())
        columns.append(QStringLiteral("TOTAL(%1) - TOTAL(%2) AS %3")
                           .arg(LedgerBalanceRule::depositExpression(tx, client, currency),
                                LedgerBalanceRule::withdrawalExpression(tx, client, currency),
                                currencyBalanceKey(currency)));
    return columns.join(QStringLiteral(", "));
}

// The inner query sums per client and is joined with LEFT JOIN, so an active client without a
// counted transaction still appears in the list. The text contains no values, only the :ws
// parameter, which is why it can be built once and reused for every workspace.
const QString &balanceListSql()
{
    // %1 takes the outer net columns, %2 the inner sums and %3 the row condition. One arg() call
    // fills all three, so a percent sign inside an inserted text is not mistaken for a
    // placeholder.
    static const QString sql =
        QStringLiteral("SELECT c.client_id, c.full_name, c.father_name, c.phone_number, %1 "
                       "FROM client c "
                       "LEFT JOIN (SELECT l.client_id AS client_id, %2 "
                       "FROM transaction_client_period l "
                       "JOIN client_account_period p ON p.period_id = l.period_id "
                       "AND p.ws_id = l.ws_id AND p.status = 'Active' "
                       "JOIN \"transaction\" t ON t.tx_id = l.tx_id AND t.ws_id = l.ws_id "
                       "WHERE l.ws_id = :ws AND %3 GROUP BY l.client_id) b "
                       "ON b.client_id = c.client_id "
                       "WHERE c.ws_id = :ws AND c.deleted_at IS NULL "
                       "AND c.lifecycle_state = 'Active' ORDER BY c.full_name;")
            .arg(
                [] {
                    // A client without a row in b has NULL in its columns, and COALESCE turns that
                    // into 0.0. The inner and outer columns share their names, so both lists must
                    // be built from the same keys.
                    QStringList nets;
                    for (Currency currency : LedgerBalanceRule::currencies()) {
                        const QString key = currencyBalanceKey(currency);
                        nets.append(QStringLiteral("COALESCE(b.%1, 0.0) AS %1").arg(key));
                    }
                    return nets.join(QStringLiteral(", "));
                }(),
                netColumns(QStringLiteral("t"), QStringLiteral("l.client_id")),
                LedgerBalanceRule::countedCondition(QStringLiteral("t")));
    return sql;
}

// Gives fourteen columns, deposits and withdrawals for seven currencies. As an aggregate query
// without GROUP BY it returns one row even when no transaction matches, and TOTAL then fills it
// with 0.0.
const QString &balanceSummarySql()
{
    static const QString sql = [] {
        QStringList totals;
        // The named parameter occurs in many of the expressions, but the caller binds it once.
        const QString client = QStringLiteral(":client");
        for (Currency currency : LedgerBalanceRule::currencies()) {
            const QString suffix = LedgerBalanceRule::keySuffix(currency);
            totals.append(QStringLiteral("TOTAL(%1) AS total_deposits_%2")
                              .arg(LedgerBalanceRule::depositExpression(QStringLiteral("t"),
                                                                        client, currency),
                                   suffix));
            totals.append(QStringLiteral("TOTAL(%1) AS total_withdrawals_%2")
                              .arg(LedgerBalanceRule::withdrawalExpression(QStringLiteral("t"),
                                                                           client, currency),
                                   suffix));
        }
        // Starting from the client's links, the joins drop those whose period is not Active, so
        // transactions of an archived period no longer count in the summary.
        return QStringLiteral("SELECT %1 FROM transaction_client_period l "
                              "JOIN client_account_period p ON p.period_id = l.period_id "
                              "AND p.ws_id = l.ws_id AND p.status = 'Active' "
                              "JOIN \"transaction\" t ON t.tx_id = l.tx_id AND t.ws_id = l.ws_id "
                              "WHERE l.ws_id = :ws AND l.client_id = :client AND %2;")
            .arg(totals.join(QStringLiteral(", ")),
                 LedgerBalanceRule::countedCondition(QStringLiteral("t")));
    }();
    return sql;
}

} // namespace

QList<QVariantMap> OfflineStore::transactionsInDatabase(Db &db, const QString &wsId)
{
    // EXISTS asks whether a link in an active period is there without multiplying rows. With a
    // plain join, a transaction linked to two clients would be listed twice.
    return withTxIds(db.query(
        kTransactionWithNames +
            QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND EXISTS ("
                           "SELECT 1 FROM transaction_client_period l "
                           "JOIN client_account_period p ON p.period_id = l.period_id "
                           "AND p.ws_id = l.ws_id AND p.status = 'Active' "
                           "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id) "
                           "ORDER BY t.date_time DESC;"),
        QVariantList{wsId}));
}

// Gives one page of a client's transactions, newest first. The current and archived scopes go by
// the client's period links, the scope all by the parties written on the row. No scope filters on
// status or voiding, so a page can show rows that the balances leave out.
QList<QVariantMap> OfflineStore::clientTransactionsInDatabase(const QString &clientId, Db &db,
                                                              int pageSize, int offset,
                                                              AccountingPeriodScope scope,
                                                              const QString &wsId)
{
    // A page holds 1 to 500 rows; a size of 0 or 501, or an offset of -1, throws before any SQL
    // runs.
    if (pageSize < 1 || pageSize > 500 || offset < 0)
        throw std::invalid_argument("Invalid local transaction page.");
    // A row of a transfer group is listed for its sender only. The receiving client has a leg of
    // its own, with that client as sender, and would otherwise see the transfer twice. The client
    // id is bound twice, once for each side.
    if (scope == AccountingPeriodScope::all) {
        return withTxIds(db.query(
            kTransactionWithNames +
                QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND (t.sender_id = ? "
                               "OR (t.receiver_id = ? AND t.transfer_group_id IS NULL)) "
                               "ORDER BY t.date_time DESC LIMIT ? OFFSET ?;"),
            QVariantList{wsId, clientId, clientId, pageSize, offset}));
    }
    // Any scope other than all and current is read as Archived.
    const QString status = scope == AccountingPeriodScope::current ? QStringLiteral("Active")
                                                                    : QStringLiteral("Archived");
    // The link has to name this client, so the state of the client's own period decides, not that
    // of the other party's period.
    return withTxIds(db.query(
        kTransactionWithNames +
            QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND EXISTS ("
                           "SELECT 1 FROM transaction_client_period l "
                           "JOIN client_account_period p ON p.period_id = l.period_id "
                           "AND p.ws_id = l.ws_id AND p.status = ? "
                           "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id AND l.client_id = ?) "
                           "ORDER BY t.date_time DESC LIMIT ? OFFSET ?;"),
        QVariantList{wsId, status, clientId, pageSize, offset}));
}

QList<QVariantMap> OfflineStore::clientBalancesInDatabase(Db &db, const QString &wsId)
{
    // Named binding is used because :ws stands in both the inner and the outer query.
    QVariantMap params;
    params.insert(QStringLiteral("ws"), wsId);
    QList<QVariantMap> rows = withClientIds(db.query(balanceListSql(), params));
    // Rewrites each net under its own key as a double, so a caller finds a number for every
    // currency whatever type the database returned.
    for (QVariantMap &row : rows) {
        for (Currency currency : LedgerBalanceRule::currencies()) {
            const QString key = currencyBalanceKey(currency);
            row.insert(key, realOf(row.value(key)));
        }
    }
    return rows;
}

// The net is worked out here from the two totals: deposits of 500 and withdrawals of 200 give 300.
// An unknown client gets the same 21 keys, all 0.0, so a caller that must tell the two apart has
// to check for the client itself, as clientDashboard() does.
QVariantMap OfflineStore::clientBalanceSummaryInDatabase(const QString &clientId, Db &db,
                                                         const QString &wsId)
{
    QVariantMap params;
    params.insert(QStringLiteral("ws"), wsId);
    params.insert(QStringLiteral("client"), clientId);
    // Without a row the empty map stands in, and realOf() turns its missing values into 0.0.
    const QVariantMap totals = db.queryOne(balanceSummarySql(), params).value_or(QVariantMap());
    QVariantMap summary;
    for (Currency currency : LedgerBalanceRule::currencies()) {
        const QString suffix = LedgerBalanceRule::keySuffix(currency);
        const double deposits = realOf(totals.value(QStringLiteral("total_deposits_") + suffix));
        const double withdrawals =
            realOf(totals.value(QStringLiteral("total_withdrawals_") + suffix));
        summary.insert(QStringLiteral("total_deposits_") + suffix, deposits);
        summary.insert(QStringLiteral("total_withdrawals_") + suffix, withdrawals);
        summary.insert(currencyBalanceKey(currency), deposits - withdrawals);
    }
    return summary;
}

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<QList<QVariantMap>> OfflineStore::clients()
{
    // The workspace is resolved before the query is built; when open() throws, nothing is read.
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The job carries its own copy of the workspace id and so does not refer back into handle.
    auto job = [wsId = handle.wsId](Db &db) {
        return withClientIds(db.query(
            QStringLiteral("SELECT * FROM client WHERE ws_id = ? AND deleted_at IS NULL "
                           "AND lifecycle_state = 'Active' ORDER BY full_name;"),
            QVariantList{wsId}));
    };
    // handle stays in the coroutine frame until the read is over and keeps the shared database
    // alive that long.
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

// Sets no condition on lifecycle_state, unlike clients() and clientDashboard(), so a client that
// is not Active is still found. A deleted client or one of another workspace gives nothing. The id
// is taken by value because the coroutine can suspend in open() before using it, and a reference
// might dangle by then.
QCoro::Task<std::optional<QVariantMap>> OfflineStore::client(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](Db &db) {
        std::optional<QVariantMap> row = db.queryOne(
            QStringLiteral("SELECT * FROM client WHERE client_id = ? AND ws_id = ? "
                           "AND deleted_at IS NULL LIMIT 1;"),
            QVariantList{clientId, wsId});
        // Only a row that was found may be extended; an empty optional must not be dereferenced.
        if (row)
            row->insert(QStringLiteral("id"), row->value(QStringLiteral("client_id")));
        return row;
    };
    QCoro::Task<std::optional<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QList<QVariantMap>> OfflineStore::transactions()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // Returns the list of the whole workspace in one piece, with no page limit as in
    // clientTransactions().
    auto job = [wsId = handle.wsId](Db &db) { return transactionsInDatabase(db, wsId); };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QList<QVariantMap>> OfflineStore::clientTransactions(QString clientId, int offset,
                                                                 AccountingPeriodScope scope)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The page size is fixed at 100 and offset counts rows, not pages: the second page starts at
    // 100, the third at 200. A negative offset is refused inside the job, after the workspace has
    // been opened.
    auto job = [wsId = handle.wsId, clientId = std::move(clientId), offset, scope](Db &db) {
        return clientTransactionsInDatabase(clientId, db, 100, offset, scope, wsId);
    };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QList<QVariantMap>> OfflineStore::clientBalances()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The rows come in the order of full_name set by the SQL, and the conversion to doubles is
    // part of the same job.
    auto job = [wsId = handle.wsId](Db &db) { return clientBalancesInDatabase(db, wsId); };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QVariantMap> OfflineStore::clientBalanceSummary(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The work sits in a helper that takes an open Db, so clientDashboard() can run it inside its
    // own read without opening the workspace again.
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](Db &db) {
        return clientBalanceSummaryInDatabase(clientId, db, wsId);
    };
    QCoro::Task<QVariantMap> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

// Gives nothing when the client is missing, deleted, not Active or in another workspace; otherwise
// a map with the totals and the latest transactions.
QCoro::Task<std::optional<QVariantMap>> OfflineStore::clientDashboard(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // One read over one handle: the check, the summary and the recent rows see the same data.
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](
                   Db &db) -> std::optional<QVariantMap> {
        // This check is needed because the summary of an unknown client is all zeros and looks the
        // same as that of a client without transactions.
        const std::optional<QVariantMap> client = db.queryOne(
            QStringLiteral("SELECT client_id FROM client WHERE client_id = ? AND ws_id = ? "
                           "AND deleted_at IS NULL AND lifecycle_state = 'Active' LIMIT 1;"),
            QVariantList{clientId, wsId});
        if (!client)
            return std::nullopt;
        const QVariantMap totals = clientBalanceSummaryInDatabase(clientId, db, wsId);
        QVariantMap summary;
        // Withdrawals appear as "sent" and deposits as "received", so total_withdrawals_rial of
        // 200 becomes total_sent_rial of 200. Of the seven currencies only rial and afghani are
        // passed on.
        summary.insert(QStringLiteral("total_sent_rial"),
                       totals.value(QStringLiteral("total_withdrawals_rial")));
        summary.insert(QStringLiteral("total_sent_afghani"),
                       totals.value(QStringLiteral("total_withdrawals_afghani")));
        summary.insert(QStringLiteral("total_received_rial"),
                       totals.value(QStringLiteral("total_deposits_rial")));
        summary.insert(QStringLiteral("total_received_afghani"),
                       totals.value(QStringLiteral("total_deposits_afghani")));
        summary.insert(QStringLiteral("net_rial"), totals.value(QStringLiteral("net_rial")));
        summary.insert(QStringLiteral("net_afghani"), totals.value(QStringLiteral("net_afghani")));
        // Takes the five newest rows of the client's active periods, the same periods the totals
        // are summed over. A client without any gets an empty list, not a missing key.
        QVariantList recent;
        for (const QVariantMap &row : clientTransactionsInDatabase(
                 clientId, db, 5, 0, AccountingPeriodScope::current, wsId))
            recent.append(row);
        QVariantMap dashboard;
        dashboard.insert(QStringLiteral("summary"), summary);
        dashboard.insert(QStringLiteral("recent_transactions"), recent);
        return dashboard;
    };
    QCoro::Task<std::optional<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}
