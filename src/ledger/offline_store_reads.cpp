// Reads and balances of the offline store, answered from the local database alone. Balances
// are summed by SQL in one statement per call, following LedgerBalanceRule.
#include "ledger/offline_store.h"

#include "ledger/offline_store_rows.h"
#include "models/ledger_balance_rule.h"

#include <QHash>
#include <QSet>

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace {

// Every column of the transaction plus the names of both parties, looked up whatever the
// client's state.
const QString kTransactionWithNames =
    QStringLiteral("SELECT t.*, s.full_name AS sender_name, s.father_name AS sender_father_name, "
                   "r.full_name AS receiver_name, r.father_name AS receiver_father_name "
                   "FROM \"transaction\" t "
                   "LEFT JOIN client s ON s.client_id = t.sender_id AND s.ws_id = t.ws_id "
                   "LEFT JOIN client r ON r.client_id = t.receiver_id AND r.ws_id = t.ws_id ");

// Copies tx_id under the key "id" and leaves tx_id in place, so callers can use either key. The
// list comes in by value and is changed in place. The rows must carry tx_id, which
// kTransactionWithNames supplies through t.*; without it "id" would be inserted as an invalid
// QVariant.
QList<QVariantMap> withTxIds(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("id"), row.value(QStringLiteral("tx_id")));
    return rows;
}

QList<QVariantMap> withClientIds(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("id"), row.value(QStringLiteral("client_id")));
    return rows;
}

// The listed clients (live, active) in the list's order.
const QString &balanceClientsSql()
{
    // clientBalancesInDatabase reads these columns by position, 0 to 3, so their order here is
    // part of the contract. client_id as the second sort key gives clients with the same full name
    // a fixed order.
    static const QString sql = QStringLiteral(
        "SELECT client_id, full_name, father_name, phone_number FROM client "
        "WHERE ws_id = :ws AND deleted_at IS NULL AND lifecycle_state = 'Active' "
        "ORDER BY full_name, client_id;");
    return sql;
}

// The workspace's active periods: only their totals count.
const QString &activePeriodsSql()
{
    static const QString sql = QStringLiteral(
        "SELECT period_id FROM client_account_period WHERE ws_id = :ws AND status = 'Active';");
    return sql;
}

// The totals the writes keep per client, period and currency (see the schema's balance totals),
// read in one pass over their table: a few rows per client however long the ledger. Looking
// them up client by client through the periods reads the same pages at random, twice as slow
// on a cold cache. Not through the key's index: a file holds one workspace's totals or little
// more, and the index would add its own pages and a lookup per row to every page of the table,
// each page decrypted on its first read.
const QString &balanceTotalsSql()
{
    // Read by position too, 0 to 4. The status of the period is not tested here, so totals of
    // periods that are not active come through as well, and clientBalancesInDatabase drops them
    // against its set of active periods.
    static const QString sql = QStringLiteral(
        "SELECT client_id, period_id, currency, deposits, withdrawals FROM client_balance_total "
        "NOT INDEXED WHERE ws_id = :ws;");
    return sql;
}

// The rule's groups of one client, from that client's links.
const QString &balanceSummarySql()
{
    // The three-argument arg() fills %1, %2 and %3 in a single pass, so a percent sign inside one
    // inserted fragment is not taken for a placeholder. The fragments name the aliases t and l,
    // which must match the joins here.
    static const QString sql =
        QStringLiteral("SELECT %1 FROM transaction_client_period l "
                       "JOIN client_account_period p ON p.period_id = l.period_id "
                       "AND p.ws_id = l.ws_id AND p.status = 'Active' "
                       "JOIN \"transaction\" t ON t.tx_id = l.tx_id AND t.ws_id = l.ws_id "
                       "WHERE l.ws_id = :ws AND l.client_id = :client AND %2 GROUP BY %3;")
            .arg(
                LedgerBalanceRule::groupColumns(QStringLiteral("t"), QStringLiteral("l.client_id")),
                LedgerBalanceRule::countedCondition(QStringLiteral("t")),
                LedgerBalanceRule::groupBy());
    return sql;
}

} // namespace

// A negative limit becomes -1, which SQLite takes as no limit, while 0 gives no rows. EXISTS is
// used rather than a join so that a transaction with several links comes back once: one linked to
// the active periods of both its sender and its receiver would appear twice in a join.
QList<QVariantMap> OfflineStore::transactionsInDatabase(Db &db, const QString &wsId, int limit)
{
    // The unary + keeps the planner off the (ws_id, deleted_at) index: the date-ordered index
    // gives the rows newest first, so a limited read stops early instead of sorting them all.
    return withTxIds(
        db.query(kTransactionWithNames +
                     QStringLiteral("WHERE t.ws_id = ? AND +t.deleted_at IS NULL AND EXISTS ("
                                    "SELECT 1 FROM transaction_client_period l "
                                    "JOIN client_account_period p ON p.period_id = l.period_id "
                                    "AND p.ws_id = l.ws_id AND p.status = 'Active' "
                                    "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id) "
                                    "ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC "
                                    "LIMIT ?;"),
                 QVariantList{wsId, limit < 0 ? -1 : limit}));
}

// Returns one page of a client's transactions, newest first. The last sort key, tx_id, settles
// rows with equal dates and creation times, so consecutive offsets neither repeat nor skip a row
// while the data stays the same. With pageSize 100, offset 200 gives the 201st to the 300th row.
QList<QVariantMap> OfflineStore::clientTransactionsInDatabase(const QString &clientId, Db &db,
                                                              int pageSize, int offset,
                                                              AccountingPeriodScope scope,
                                                              const QString &wsId)
{
    // Checked before any SQL runs, because SQLite would not complain: it reads a negative LIMIT as
    // no limit and a negative OFFSET as 0.
    if (pageSize < 1 || pageSize > 500 || offset < 0)
        throw std::invalid_argument("Invalid local transaction page.");
    // This scope goes by the party columns and ignores the period links, so a transaction without
    // a link is found too. A row with a transfer_group_id is listed for its sender but not for its
    // receiver. The client id is bound twice, once for each side.
    if (scope == AccountingPeriodScope::all) {
        return withTxIds(db.query(
            kTransactionWithNames +
                QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND (t.sender_id = ? "
                               "OR (t.receiver_id = ? AND t.transfer_group_id IS NULL)) "
                               "ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC "
                               "LIMIT ? OFFSET ?;"),
            QVariantList{wsId, clientId, clientId, pageSize, offset}));
    }
    // Every scope other than all and current ends up here as Archived, so a new enum value would
    // need its own branch.
    const QString status = scope == AccountingPeriodScope::current ? QStringLiteral("Active")
                                                                   : QStringLiteral("Archived");
    // The placeholders are positional, and the status stands in the subquery's join, ahead of the
    // client id, hence the order of the values. The link must belong to this client: the other
    // party's link to a period with that status does not bring the row in.
    return withTxIds(db.query(
        kTransactionWithNames +
            QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND EXISTS ("
                           "SELECT 1 FROM transaction_client_period l "
                           "JOIN client_account_period p ON p.period_id = l.period_id "
                           "AND p.ws_id = l.ws_id AND p.status = ? "
                           "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id AND l.client_id = ?) "
                           "ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC "
                           "LIMIT ? OFFSET ?;"),
        QVariantList{wsId, status, clientId, pageSize, offset}));
}

// Hands out the same strings that clientBalancesInDatabase prepares, in the order it runs them, so
// a change to one of the SQL functions shows up in both places.
QStringList OfflineStore::balanceListStatements()
{
    return {activePeriodsSql(), balanceTotalsSql(), balanceClientsSql()};
}

// Joins three reads in memory: the active periods into a set, the stored totals of those periods
// summed per client, then the listed clients matched to their sums. The set must be complete
// before the totals are read, and the totals before the clients.
QList<ClientBalanceRow> OfflineStore::clientBalancesInDatabase(Db &db, const QString &wsId)
{
    QVariantMap params;
    params.insert(QStringLiteral("ws"), wsId);
    // Ids are kept as raw UTF-8 bytes, which spares a conversion to QString for each totals row.
    // toByteArray() makes a copy the set can own, since SQLite's column text does not outlive the
    // next step.
    QSet<QByteArray> active;
    SqlStatement periods = db.prepare(activePeriodsSql());
    periods.bind(params);
    while (periods.step())
        active.insert(periods.text(0).toByteArray());
    QHash<QByteArray, LedgerBalanceRule::Totals> totalsOf;
    SqlStatement totals = db.prepare(balanceTotalsSql());
    totals.bind(params);
    while (totals.step()) {
        // The lookup key merely wraps the column's bytes without copying them. That works because
        // it is used before the next step and is not stored.
        const QByteArrayView period = totals.text(1);
        if (!active.contains(QByteArray::fromRawData(period.data(), period.size())))
            continue;
        // The first row of a client creates its entry and later rows add to it. A client with two
        // active periods and two currencies in each sends four rows into the same entry.
        totalsOf[totals.text(0).toByteArray()].addTotals(totals.text(2), totals.real(3),
                                                          totals.real(4));
    }

    // Keeps a NULL column apart from an empty text: NULL becomes nullopt, an empty text stays an
    // empty QString.
    const auto optionalText = [](const QVariant &value) -> std::optional<QString> {
        if (value.isNull())
            return std::nullopt;
        return value.toString();
    };
    const auto &currencies = LedgerBalanceRule::currencies();
    QList<ClientBalanceRow> clients;
    // Totals of clients that are not listed (deleted, archived) count for nobody.
    SqlStatement rows = db.prepare(balanceClientsSql());
    rows.bind(params);
    while (rows.step()) {
        const QByteArrayView id = rows.text(0);
        ClientBalanceRow row{QString::fromUtf8(id), rows.value(1).toString(),
                             optionalText(rows.value(2)), optionalText(rows.value(3)), {}};
        // constFind adds no entry for a client without totals; such a client is still listed, with
        // the nets left as the empty braces above initialised them.
        const auto found = totalsOf.constFind(QByteArray::fromRawData(id.data(), id.size()));
        if (found != totalsOf.cend()) {
            // Two numberings meet here: Totals is indexed by the position in currencies(), nets by
            // the numeric value of the currency itself. They must not be swapped, even where they
            // happen to agree.
            for (int c = 0; c < int(currencies.size()); ++c)
                row.nets[std::size_t(currencies[c])] = found->net(c);
        }
        clients.append(std::move(row));
    }
    return clients;
}

// Computes one client's totals from its linked transactions instead of the stored totals. The
// client's own row is not consulted, so an unknown or deleted id raises no error here; callers
// that care must check first, as clientDashboard does.
QVariantMap OfflineStore::clientBalanceSummaryInDatabase(const QString &clientId, Db &db,
                                                         const QString &wsId)
{
    QVariantMap params;
    params.insert(QStringLiteral("ws"), wsId);
    params.insert(QStringLiteral("client"), clientId);
    LedgerBalanceRule::Totals totals;
    for (const QVariantMap &group : db.query(balanceSummarySql(), params))
        totals.addGroup(group);
    QVariantMap summary;
    const auto &currencies = LedgerBalanceRule::currencies();
    // Runs over every currency, not just those that had a group, so the three keys per currency
    // are present even for a client without transactions.
    for (int c = 0; c < int(currencies.size()); ++c) {
        const QString suffix = LedgerBalanceRule::keySuffix(currencies[c]);
        summary.insert(QStringLiteral("total_deposits_") + suffix, totals.deposits[c]);
        summary.insert(QStringLiteral("total_withdrawals_") + suffix, totals.withdrawals[c]);
        summary.insert(currencyBalanceKey(currencies[c]), totals.net(c));
    }
    return summary;
}

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<QList<QVariantMap>> OfflineStore::clients()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The job holds its own copy of the workspace id, while the handle stays in the coroutine
    // frame and keeps its database member in place until the read has been awaited.
    auto job = [wsId = handle.wsId](Db &db) {
        return withClientIds(
            db.query(QStringLiteral("SELECT * FROM client WHERE ws_id = ? AND deleted_at IS NULL "
                                    "AND lifecycle_state = 'Active' ORDER BY full_name;"),
                     QVariantList{wsId}));
    };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

// Uses the same conditions as clients(), so on unchanged data the count equals the length of that
// list.
QCoro::Task<int> OfflineStore::activeClientCount()
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId](Db &db) {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM client WHERE ws_id = ? AND deleted_at IS "
                                   "NULL AND lifecycle_state = 'Active';"),
                    QVariantList{wsId})
            .toInt();
    };
    QCoro::Task<int> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

// Unlike clients(), this does not test lifecycle_state, so an archived client is still found; a
// deleted or unknown one gives nullopt. The id is taken by value because the coroutine may resume
// after the caller's string is gone.
QCoro::Task<std::optional<QVariantMap>> OfflineStore::client(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](Db &db) {
        std::optional<QVariantMap> row =
            db.queryOne(QStringLiteral("SELECT * FROM client WHERE client_id = ? AND ws_id = ? "
                                       "AND deleted_at IS NULL LIMIT 1;"),
                        QVariantList{clientId, wsId});
        if (row)
            row->insert(QStringLiteral("id"), row->value(QStringLiteral("client_id")));
        return row;
    };
    QCoro::Task<std::optional<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

// Not a coroutine itself: it passes on the task from readWorkspace, which supplies the workspace
// id to the job. A negative limit asks for all rows.
QCoro::Task<QList<QVariantMap>> OfflineStore::transactions(int limit)
{
    auto job = [limit](Db &db, const QString &wsId) {
        return transactionsInDatabase(db, wsId, limit);
    };
    return OfflineStoreRows::readWorkspace(std::move(job));
}

// Pages are fixed at 100 rows, so a caller moves on with offsets 0, 100, 200. A negative offset is
// rejected inside the job, not at the call.
QCoro::Task<QList<QVariantMap>> OfflineStore::clientTransactions(QString clientId, int offset,
                                                                 AccountingPeriodScope scope)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // The lambda does not capture this, so the InDatabase methods it calls have to remain static.
    auto job = [wsId = handle.wsId, clientId = std::move(clientId), offset, scope](Db &db) {
        return clientTransactionsInDatabase(clientId, db, 100, offset, scope, wsId);
    };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QList<ClientBalanceRow>> OfflineStore::clientBalances()
{
    auto job = [](Db &db, const QString &wsId) { return clientBalancesInDatabase(db, wsId); };
    return OfflineStoreRows::readWorkspace(std::move(job));
}

QCoro::Task<QVariantMap> OfflineStore::clientBalanceSummary(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId, clientId = std::move(clientId)](Db &db) {
        return clientBalanceSummaryInDatabase(clientId, db, wsId);
    };
    QCoro::Task<QVariantMap> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<std::optional<QVariantMap>> OfflineStore::clientDashboard(QString clientId)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    // One read over one handle: the check, the summary and the recent rows see the same data.
    auto job = [wsId = handle.wsId,
                clientId = std::move(clientId)](Db &db) -> std::optional<QVariantMap> {
        // The check has to come first, because the summary would return a full set of keys even
        // for an id that does not exist. Here a missing, deleted or inactive client yields nullopt
        // instead.
        const std::optional<QVariantMap> client = db.queryOne(
            QStringLiteral("SELECT client_id FROM client WHERE client_id = ? AND ws_id = ? "
                           "AND deleted_at IS NULL AND lifecycle_state = 'Active' LIMIT 1;"),
            QVariantList{clientId, wsId});
        if (!client)
            return std::nullopt;
        const QVariantMap totals = clientBalanceSummaryInDatabase(clientId, db, wsId);
        QVariantMap summary;
        // Withdrawals are renamed to sent and deposits to received: a total_withdrawals_rial of
        // 300 becomes a total_sent_rial of 300. The keys must match those built in
        // clientBalanceSummaryInDatabase, since value() answers a misspelt key with an invalid
        // QVariant and no error.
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
        QVariantList recent;
        // The five newest rows, in the current scope, so that they come from active periods just
        // as the totals above do.
        for (const QVariantMap &row :
             clientTransactionsInDatabase(clientId, db, 5, 0, AccountingPeriodScope::current, wsId))
            recent.append(row);
        QVariantMap dashboard;
        dashboard.insert(QStringLiteral("summary"), summary);
        dashboard.insert(QStringLiteral("recent_transactions"), recent);
        return dashboard;
    };
    QCoro::Task<std::optional<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}
