/*
 * Builds the SQL text that keeps per-client deposit and withdrawal sums in step with the ledger.
 * One SELECT, made by entries(), states the balance rule; apply() wraps it into an addition or a
 * subtraction for the links a trigger touches, and rebuild() sums it over all links, so both paths
 * share the same arithmetic. An update is handled as a subtraction of the old row followed by an
 * addition of the new one. Nothing here runs SQL: the caller executes the lists, tables before
 * triggers.
 */
#include "local/migrations/balance_totals_sql.h"

#include "local/migrations/schema_sql.h"

namespace BalanceTotalsSql {

namespace {

// The counted condition on transaction alias t: live, not voided, confirmed.
QString counted(const QString &t)
{
    // The one argument fills each %1, so the condition serves for a table alias as well as for NEW
    // and OLD in a trigger's WHEN.
    return QStringLiteral("%1.deleted_at IS NULL AND %1.voided_at IS NULL AND %1.status = "
                          "'Confirmed'")
        .arg(t);
}

QString knownCurrencies()
{
    // Two names A and B give 'A', 'B', ready for an IN list. The names are not escaped, so none
    // may hold a single quote.
    QStringList quoted;
    for (const QString &currency : SchemaSql::sevenCurrencies())
        quoted << QLatin1Char('\'') + currency + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

// One entry per (link, counted transaction) and side: ws_id, period_id, client_id, currency,
// dep, wd. The receiving side credits the received amount outside internal transfers; the
// own side credits a deposit, unless the client also receives it in the same known currency
// (the receiving side already counted it), and debits a withdrawal. `filter` narrows the
// link rows (alias l).
QString entries(const QString &filter)
{
    // COALESCE lets a transaction without a route count as Legacy; comparing NULL directly would
    // yield NULL and drop the entry.
    const QString receives =
        QStringLiteral("t.receiver_id = l.client_id AND COALESCE(t.money_route, 'Legacy') <> "
                       "'InternalTransfer'");
    // The text ends inside a WHERE clause, so the two SELECTs below can add their own conditions
    // with AND.
    const QString pairs = QStringLiteral("FROM transaction_client_period l JOIN \"transaction\" t "
                                         "ON t.ws_id = l.ws_id AND t.tx_id = l.tx_id WHERE %1 AND %2")
                              .arg(filter, counted(QStringLiteral("t")));
    const QString amount = QStringLiteral("COALESCE(CAST(t.%1 AS REAL), 0.0)");
    // Outside internal transfers, a client who is both sender and receiver of a deposit of 100 in
    // one known currency gets 100 from the receiving side, and this condition is false, so the
    // total is 100 and not 200. With two different currencies both sides count, each in its own.
    // The CASE turns a NULL comparison, as with no receiver, into 0; a bare NOT would leave it
    // NULL and lose the deposit.
    const QString ownDeposit =
        QStringLiteral("LOWER(t.type) = 'deposit' AND NOT (CASE WHEN %1 AND t.receiver_currency = "
                       "t.sender_currency AND t.receiver_currency IN (%2) THEN 1 ELSE 0 END)")
            .arg(receives, knownCurrencies());
    return QStringLiteral(
               "SELECT l.ws_id AS ws_id, l.period_id AS period_id, l.client_id AS client_id, "
               "t.receiver_currency AS currency, %1 AS dep, 0.0 AS wd %2 AND %3 "
               "AND t.receiver_currency IS NOT NULL "
               "UNION ALL "
               "SELECT l.ws_id, l.period_id, l.client_id, t.sender_currency, "
               "CASE WHEN %4 THEN %5 ELSE 0.0 END, "
               "CASE WHEN LOWER(t.type) = 'withdrawal' THEN %5 ELSE 0.0 END %2 "
               "AND t.sender_id = l.client_id AND (LOWER(t.type) = 'withdrawal' OR (%4))")
        .arg(amount.arg(QStringLiteral("receiver_amount")), pairs, receives, ownDeposit,
             amount.arg(QStringLiteral("sender_amount")));
}

// Adds (sign "+") or takes away (sign "-") the entries of the links chosen by `filter`. The
// totals of a key whose last entry left are set to exactly zero, so no rounding residue of
// the additions outlives the rows.
QString apply(const QString &filter, const QString &ws, const QString &tx, QChar sign)
{
    const QString source = QStringLiteral("(%1)").arg(entries(filter));
    // SQLite before 3.24 takes no alias on the updated table: the subqueries name it in full.
    const QString sameKey = QStringLiteral(
        "e.ws_id = client_balance_total.ws_id AND e.period_id = client_balance_total.period_id "
        "AND e.client_id = client_balance_total.client_id AND e.currency = "
        "client_balance_total.currency");
    QString sql;
    // The key rows must exist before the UPDATE, which can only change rows already there. A
    // subtraction needs no such step, as its keys were made when the entries were added.
    if (sign == QLatin1Char('+')) {
        sql += QStringLiteral("INSERT OR IGNORE INTO client_balance_total (ws_id, period_id, "
                              "client_id, currency, deposits, withdrawals, entries) "
                              "SELECT DISTINCT ws_id, period_id, client_id, currency, 0.0, 0.0, 0 "
                              "FROM %1; ")
                   .arg(source);
    }
    // SQLite works out the right-hand sides of an UPDATE from the old row, so entries in both
    // CASEs is still the count before the change: with 1 entry and sign "-", 1 - 1 = 0 sets both
    // sums to 0.0.
    const QString count = QStringLiteral("(SELECT COUNT(*) FROM %1 e WHERE %2)").arg(source, sameKey);
    // TOTAL gives 0.0 where SUM would give NULL, so a key that the WHERE lets in but that has no
    // entry here keeps its sums.
    const QString sum = QStringLiteral("(SELECT TOTAL(e.%3) FROM %1 e WHERE %2)").arg(source, sameKey);
    // Only the keys this transaction can touch: its periods, its two currencies.
    sql += QStringLiteral(
               "UPDATE client_balance_total SET "
               "deposits = CASE WHEN entries %1 %2 = 0 THEN 0.0 ELSE deposits %1 %3 END, "
               "withdrawals = CASE WHEN entries %1 %2 = 0 THEN 0.0 ELSE withdrawals %1 %4 END, "
               "entries = entries %1 %2 "
               "WHERE ws_id = %5 AND period_id IN (SELECT l.period_id FROM "
               "transaction_client_period l WHERE %6) AND currency IN (SELECT t.sender_currency "
               "FROM \"transaction\" t WHERE t.tx_id = %7 UNION ALL SELECT t.receiver_currency "
               "FROM \"transaction\" t WHERE t.tx_id = %7); ")
               .arg(sign)
               .arg(count, sum.arg(QStringLiteral("dep")), sum.arg(QStringLiteral("wd")), ws,
                    filter, tx);
    return sql;
}

QString linkFilter(const QString &row)
{
    return QStringLiteral("l.association_id = %1.association_id").arg(row);
}

QString txFilter(const QString &row)
{
    // One transaction can have several links, so a change to it adjusts the totals of each linked
    // client in one go.
    return QStringLiteral("l.ws_id = %1.ws_id AND l.tx_id = %1.tx_id").arg(row);
}

// The transaction columns the rule reads: any other edit leaves the totals alone.
const QString kRuleColumns = QStringLiteral(
    "tx_id, ws_id, type, sender_id, receiver_id, sender_amount, sender_currency, "
    "receiver_amount, receiver_currency, status, voided_at, deleted_at, money_route");
// UPDATE OF fires for columns named in the SET list even when the value stays the same; the
// entries are then taken out and put back.
const QString kLinkColumns = QStringLiteral("association_id, ws_id, tx_id, client_id, period_id");

QString linkCounted(const QString &row)
{
    // A link does not hold the transaction's state, so it is looked up. If the link is stored
    // before its transaction, this test fails and the transaction's own insert trigger counts it
    // later; in either order it counts once.
    return QStringLiteral("EXISTS (SELECT 1 FROM \"transaction\" t WHERE t.tx_id = %1.tx_id AND "
                          "t.ws_id = %1.ws_id AND %2)")
        .arg(row, counted(QStringLiteral("t")));
}

QString rowCounted(const QString &row)
{
    // NEW and OLD hold the columns themselves, so no lookup is needed. Confirming a pending
    // transaction passes only in the after trigger, voiding a confirmed one only in the before
    // trigger.
    return counted(row);
}

QString trigger(const QString &name, const QString &when, const QString &condition,
                const QString &body)
{
    // IF NOT EXISTS leaves a trigger of the same name with its old body, so a changed rule takes
    // effect only once the old triggers are dropped.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 WHEN %3 BEGIN %4 END")
        .arg(name, when, condition, body);
}

} // namespace

QStringList tables()
{
    // The entries column tells apply() when a key has become empty, which sums of real numbers
    // cannot show reliably. CHECK (id = 1) holds the state table to one row.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS client_balance_total ("
                           "ws_id TEXT NOT NULL, period_id TEXT NOT NULL, client_id TEXT NOT NULL, "
                           "currency TEXT NOT NULL, deposits REAL NOT NULL DEFAULT 0, "
                           "withdrawals REAL NOT NULL DEFAULT 0, entries INTEGER NOT NULL DEFAULT 0, "
                           "PRIMARY KEY (ws_id, period_id, client_id, currency))"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS client_balance_total_state ("
                           "id INTEGER PRIMARY KEY CHECK (id = 1), rule_version INTEGER NOT NULL, "
                           "built_at TEXT NOT NULL)")};
}

QStringList triggerNames()
{
    // triggers() picks these names by position, so the order of both lists must stay the same.
    return {QStringLiteral("client_balance_total_link_insert"),
            QStringLiteral("client_balance_total_link_delete"),
            QStringLiteral("client_balance_total_link_update_before"),
            QStringLiteral("client_balance_total_link_update_after"),
            QStringLiteral("client_balance_total_tx_insert"),
            QStringLiteral("client_balance_total_tx_delete"),
            QStringLiteral("client_balance_total_tx_update_before"),
            QStringLiteral("client_balance_total_tx_update_after")};
}

QStringList triggers()
{
    const QStringList names = triggerNames();
    const QString link = QStringLiteral("transaction_client_period");
    const QString tx = QStringLiteral("\"transaction\"");
    const QString newRow = QStringLiteral("NEW");
    const QString oldRow = QStringLiteral("OLD");
    // Subtractions run BEFORE and additions AFTER the change because entries() reads the stored
    // rows, not NEW or OLD. A subtraction after a delete would no longer find the link, and one
    // after an update would take away the new amounts.
    return {
        trigger(names[0], QStringLiteral("AFTER INSERT ON ") + link, linkCounted(newRow),
                apply(linkFilter(newRow), "NEW.ws_id", "NEW.tx_id", '+')),
        trigger(names[1], QStringLiteral("BEFORE DELETE ON ") + link, linkCounted(oldRow),
                apply(linkFilter(oldRow), "OLD.ws_id", "OLD.tx_id", '-')),
        trigger(names[2], QStringLiteral("BEFORE UPDATE OF %1 ON %2").arg(kLinkColumns, link),
                linkCounted(oldRow), apply(linkFilter(oldRow), "OLD.ws_id", "OLD.tx_id", '-')),
        trigger(names[3], QStringLiteral("AFTER UPDATE OF %1 ON %2").arg(kLinkColumns, link),
                linkCounted(newRow), apply(linkFilter(newRow), "NEW.ws_id", "NEW.tx_id", '+')),
        trigger(names[4], QStringLiteral("AFTER INSERT ON ") + tx, rowCounted(newRow),
                apply(txFilter(newRow), "NEW.ws_id", "NEW.tx_id", '+')),
        trigger(names[5], QStringLiteral("BEFORE DELETE ON ") + tx, rowCounted(oldRow),
                apply(txFilter(oldRow), "OLD.ws_id", "OLD.tx_id", '-')),
        trigger(names[6], QStringLiteral("BEFORE UPDATE OF %1 ON %2").arg(kRuleColumns, tx),
                rowCounted(oldRow), apply(txFilter(oldRow), "OLD.ws_id", "OLD.tx_id", '-')),
        trigger(names[7], QStringLiteral("AFTER UPDATE OF %1 ON %2").arg(kRuleColumns, tx),
                rowCounted(newRow), apply(txFilter(newRow), "NEW.ws_id", "NEW.tx_id", '+')),
    };
}

QStringList rebuild()
{
    // The order matters and the three belong in one transaction: the plain INSERT would fail on
    // keys left from before. The filter 1 is true for each link, so the whole ledger is summed.
    return {QStringLiteral("DELETE FROM client_balance_total"),
            QStringLiteral("INSERT INTO client_balance_total (ws_id, period_id, client_id, "
                           "currency, deposits, withdrawals, entries) SELECT ws_id, period_id, "
                           "client_id, currency, TOTAL(dep), TOTAL(wd), COUNT(*) FROM (%1) "
                           "GROUP BY ws_id, period_id, client_id, currency")
                .arg(entries(QStringLiteral("1"))),
            QStringLiteral("INSERT OR REPLACE INTO client_balance_total_state (id, rule_version, "
                           "built_at) VALUES (1, %1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))")
                .arg(ruleVersion)};
}

} // namespace BalanceTotalsSql
