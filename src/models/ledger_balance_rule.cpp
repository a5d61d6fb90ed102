/*
 * Builds the SQL columns that split a transaction into what a client received and sent, and folds
 * the resulting rows into per-currency totals. Each input path turns currency names into indexes
 * of currencies() and adds to the same two arrays. A missing side travels as SQL NULL, becomes
 * index -1 and is then skipped.
 */
#include "models/ledger_balance_rule.h"

#include <QMetaType>

namespace LedgerBalanceRule {

namespace {

// Gives the position in currencies(), which is not the enum value: Dollar is 4 here but 3 in the
// enum. NULL and unknown names give -1.
int currencyIndex(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return -1;
    static const std::array<QString, 7> names = [] {
        std::array<QString, 7> wire;
        for (int i = 0; i < int(wire.size()); ++i)
            wire[i] = wireName(currencies()[i]);
        return wire;
    }();
    const QString name = value.toString();
    for (int i = 0; i < int(names.size()); ++i) {
        if (name == names[i])
            return i;
    }
    return -1;
}

// Compares UTF-8 bytes directly, so rows read straight from a statement need no QString each.
int currencyIndex(QByteArrayView value)
{
    static const std::array<QByteArray, 7> names = [] {
        std::array<QByteArray, 7> wire;
        for (int i = 0; i < int(wire.size()); ++i)
            wire[i] = wireName(currencies()[i]).toUtf8();
        return wire;
    }();
    for (int i = 0; i < int(names.size()); ++i) {
        if (value == names[i])
            return i;
    }
    return -1;
}

// NULL or text that is no number counts as zero.
double amountOf(const QVariant &value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    return ok ? amount : 0.0;
}

} // namespace

// This order fixes the meaning of every index into deposits and withdrawals, so reordering it
// moves the totals of all callers that use indexes.
const std::array<Currency, 7> &currencies()
{
    static const std::array<Currency, 7> all = {
        Currency::Rial,   Currency::ChequeToman, Currency::Afghani, Currency::Kaldar,
        Currency::Dollar, Currency::Euro,        Currency::Lira};
    return all;
}

QString keySuffix(Currency currency)
{
    return currencyBalanceKey(currency).mid(4); // after "net_"
}

QString countedCondition(const QString &tx)
{
    return QStringLiteral("%1.deleted_at IS NULL AND %1.voided_at IS NULL AND %1.status = "
                          "'Confirmed'")
        .arg(tx);
}

namespace {

// The select list shared by the grouped and the row form; they differ only in the aggregate around
// the two amounts. A CASE without ELSE gives NULL when the client is not on that side.
QString columns(const QString &tx, const QString &client, bool grouped)
{
    // A NULL route must be read as Legacy: NULL compared with <> yields NULL, and the receiver
    // side of such a row would silently drop out.
    const QString receives =
        QStringLiteral("%1.receiver_id = %2 AND COALESCE(%1.money_route, 'Legacy') <> "
                       "'InternalTransfer'")
            .arg(tx, client);
    const QString sends = QStringLiteral("%1.sender_id = %2").arg(tx, client);
    // TOTAL gives 0.0 when a group has no amounts, where SUM would give NULL. Without it the
    // parentheses simply enclose the CASE.
    const QString sum = grouped ? QStringLiteral("TOTAL") : QString();
    // The type is lowered here because add() compares it with lower-case words.
    return QStringLiteral("CASE WHEN %2 THEN %1.receiver_currency END AS in_currency, "
                          "CASE WHEN %3 THEN %1.sender_currency END AS own_currency, "
                          "CASE WHEN %3 THEN LOWER(%1.type) END AS own_type, "
                          "%4(CASE WHEN %2 THEN %1.receiver_amount END) AS received, "
                          "%4(CASE WHEN %3 THEN %1.sender_amount END) AS sent")
        .arg(tx, receives, sends, sum);
}

} // namespace

QString groupColumns(const QString &tx, const QString &client)
{
    return columns(tx, client, true);
}

QString rowColumns(const QString &tx, const QString &client)
{
    return columns(tx, client, false);
}

QString groupBy()
{
    // These are the aliases set in columns(), so the names must change together.
    return QStringLiteral("in_currency, own_currency, own_type");
}

void Totals::addGroup(const QVariantMap &group)
{
    addGroup(group.value(QStringLiteral("in_currency")),
             group.value(QStringLiteral("own_currency")), group.value(QStringLiteral("own_type")),
             group.value(QStringLiteral("received")), group.value(QStringLiteral("sent")));
}

void Totals::addGroup(const QVariant &inCurrency, const QVariant &ownCurrency,
                      const QVariant &ownType, const QVariant &receivedAmount, const QVariant &sent)
{
    const QByteArray type = ownType.toString().toUtf8();
    add(currencyIndex(inCurrency), currencyIndex(ownCurrency), type, amountOf(receivedAmount),
        amountOf(sent));
}

void Totals::addRow(QByteArrayView inCurrency, QByteArrayView ownCurrency, QByteArrayView ownType,
                    double received, double sent)
{
    add(currencyIndex(inCurrency), currencyIndex(ownCurrency), ownType, received, sent);
}

void Totals::addTotals(QByteArrayView currency, double depositAmount, double withdrawalAmount)
{
    // Skipping unknown names also keeps -1 from being used as an array index.
    const int index = currencyIndex(currency);
    if (index < 0)
        return;
    deposits[index] += depositAmount;
    withdrawals[index] += withdrawalAmount;
}

// Credits the receiving side first, then the client's own side. One row may touch two currencies:
// receiving 100 Dollar while depositing 90 Euro adds 100 and 90 to their own deposits. With Dollar
// on both sides only the received 100 is added. A withdrawal has no such test, so receiving and
// withdrawing in one currency count on both sides.
void Totals::add(int received, int own, QByteArrayView ownType, double receivedAmount,
                 double sentAmount)
{
    if (received >= 0)
        deposits[received] += receivedAmount;
    if (own < 0)
        return;
    // A row that already credits the client in this currency as receiver is not counted again
    // as the client's own deposit: the first case of the rule decides.
    if (ownType == QByteArrayView("deposit") && received != own)
        deposits[own] += sentAmount;
    else if (ownType == QByteArrayView("withdrawal"))
        withdrawals[own] += sentAmount;
}

} // namespace LedgerBalanceRule
