// Reads and balances of the offline store, answered from the local database alone. Balances
// are summed by SQL in one statement per call, following LedgerBalanceRule.
#include "ledger/offline_store.h"

#include "ledger/offline_store_rows.h"
#include "models/ledger_balance_rule.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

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

// The rule's groups of every active client of the workspace: one row per client and group (a
// client without counted rows comes once, with null groups). The scan runs over the
// transactions in stored order and looks up each row's links, which keeps the pages it reads
// close together; starting from the links would visit the transactions at random.
// The live clients of the list, in its order.
const QString &balanceClientsSql()
{
    static const QString sql = QStringLiteral(
        "SELECT client_id, full_name, father_name, phone_number FROM client "
        "WHERE ws_id = :ws AND deleted_at IS NULL AND lifecycle_state = 'Active' "
        "ORDER BY full_name, client_id;");
    return sql;
}

// The maintained totals of the active periods: a few rows per client, kept by the writes
// themselves (see the schema's balance totals), so the list costs O(clients) however long the
// ledger.
const QString &balanceTotalsSql()
{
    static const QString sql = QStringLiteral(
        "SELECT b.client_id, b.currency, b.deposits, b.withdrawals "
        "FROM client_account_period p JOIN client_balance_total b "
        "ON b.ws_id = p.ws_id AND b.period_id = p.period_id "
        "WHERE p.ws_id = :ws AND p.status = 'Active';");
    return sql;
}

// The rule's groups of one client, from that client's links.
const QString &balanceSummarySql()
{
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

QList<QVariantMap> OfflineStore::clientTransactionsInDatabase(const QString &clientId, Db &db,
                                                              int pageSize, int offset,
                                                              AccountingPeriodScope scope,
                                                              const QString &wsId)
{
    if (pageSize < 1 || pageSize > 500 || offset < 0)
        throw std::invalid_argument("Invalid local transaction page.");
    if (scope == AccountingPeriodScope::all) {
        return withTxIds(db.query(
            kTransactionWithNames +
                QStringLiteral("WHERE t.ws_id = ? AND t.deleted_at IS NULL AND (t.sender_id = ? "
                               "OR (t.receiver_id = ? AND t.transfer_group_id IS NULL)) "
                               "ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC "
                               "LIMIT ? OFFSET ?;"),
            QVariantList{wsId, clientId, clientId, pageSize, offset}));
    }
    const QString status = scope == AccountingPeriodScope::current ? QStringLiteral("Active")
                                                                   : QStringLiteral("Archived");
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

QList<QVariantMap> OfflineStore::clientBalancesInDatabase(Db &db, const QString &wsId)
{
    QVariantMap params;
    params.insert(QStringLiteral("ws"), wsId);
    struct Listed
    {
        QString id;
        QVariant fullName;
        QVariant fatherName;
        QVariant phone;
        LedgerBalanceRule::Totals totals;
    };
    std::vector<Listed> listed;
    QHash<QByteArray, int> indexOf;
    SqlStatement clientRows = db.prepare(balanceClientsSql());
    clientRows.bind(params);
    while (clientRows.step()) {
        const QByteArrayView id = clientRows.text(0);
        indexOf.insert(id.toByteArray(), int(listed.size()));
        listed.push_back(Listed{QString::fromUtf8(id), clientRows.value(1), clientRows.value(2),
                                clientRows.value(3), {}});
    }
    // Totals of clients that are not listed (deleted, archived) count for nobody.
    SqlStatement rows = db.prepare(balanceTotalsSql());
    rows.bind(params);
    while (rows.step()) {
        const QByteArrayView id = rows.text(0);
        const auto found = indexOf.constFind(QByteArray::fromRawData(id.data(), id.size()));
        if (found != indexOf.cend())
            listed[*found].totals.addTotals(rows.text(1), rows.real(2), rows.real(3));
    }

    // Every row has the same twelve keys: each map is built in key order with the end as the
    // hint, instead of searching its tree for every key of ten thousand clients.
    enum class Field { id, fullName, fatherName, phone, net };
    static const std::vector<std::tuple<QString, Field, int>> fields = [] {
        std::vector<std::tuple<QString, Field, int>> all{
            {QStringLiteral("client_id"), Field::id, 0},
            {QStringLiteral("id"), Field::id, 0},
            {QStringLiteral("full_name"), Field::fullName, 0},
            {QStringLiteral("father_name"), Field::fatherName, 0},
            {QStringLiteral("phone_number"), Field::phone, 0}};
        const auto &currencies = LedgerBalanceRule::currencies();
        for (int c = 0; c < int(currencies.size()); ++c)
            all.emplace_back(currencyBalanceKey(currencies[c]), Field::net, c);
        std::sort(all.begin(), all.end(),
                  [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); });
        return all;
    }();
    QList<QVariantMap> clients;
    clients.reserve(qsizetype(listed.size()));
    for (const Listed &client : listed) {
        std::map<QString, QVariant> row;
        for (const auto &[key, field, currency] : fields) {
            QVariant value;
            switch (field) {
            case Field::id:
                value = client.id;
                break;
            case Field::fullName:
                value = client.fullName;
                break;
            case Field::fatherName:
                value = client.fatherName;
                break;
            case Field::phone:
                value = client.phone;
                break;
            case Field::net:
                value = client.totals.net(currency);
                break;
            }
            row.emplace_hint(row.end(), key, std::move(value));
        }
        clients.append(QVariantMap(std::move(row)));
    }
    return clients;
}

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
    auto job = [wsId = handle.wsId](Db &db) {
        return withClientIds(
            db.query(QStringLiteral("SELECT * FROM client WHERE ws_id = ? AND deleted_at IS NULL "
                                    "AND lifecycle_state = 'Active' ORDER BY full_name;"),
                     QVariantList{wsId}));
    };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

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

QCoro::Task<QList<QVariantMap>> OfflineStore::transactions(int limit)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId, limit](Db &db) {
        return transactionsInDatabase(db, wsId, limit);
    };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}

QCoro::Task<QList<QVariantMap>> OfflineStore::clientTransactions(QString clientId, int offset,
                                                                 AccountingPeriodScope scope)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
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
    auto job = [wsId = handle.wsId](Db &db) { return clientBalancesInDatabase(db, wsId); };
    QCoro::Task<QList<QVariantMap>> reading = handle.database->read(std::move(job));
    co_return co_await reading;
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
        const std::optional<QVariantMap> client = db.queryOne(
            QStringLiteral("SELECT client_id FROM client WHERE client_id = ? AND ws_id = ? "
                           "AND deleted_at IS NULL AND lifecycle_state = 'Active' LIMIT 1;"),
            QVariantList{clientId, wsId});
        if (!client)
            return std::nullopt;
        const QVariantMap totals = clientBalanceSummaryInDatabase(clientId, db, wsId);
        QVariantMap summary;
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
