/*
 * Supplies the SQL pieces that group a client's transactions and adds the grouped rows up into
 * totals per currency. A query built from groupColumns() and groupBy() gives one row per mix of
 * received currency, own currency and own type, and Totals::addGroup() books each row. The
 * position of a currency in currencies() is its index in the totals, so the order there and in the
 * name table must agree.
 */
#include "services/ledger_balance_rule.h"

#include <QMetaType>

namespace LedgerBalanceRule {

namespace {

// Gives the position in currencies(), or -1 for NULL, a value that is not text or an unknown name.
// addGroup() reads -1 as "no currency on this side".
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

// A value that cannot be read as a number adds nothing to a total.
double amountOf(const QVariant &value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    return ok ? amount : 0.0;
}

} // namespace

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

QString groupColumns(const QString &tx, const QString &client)
{
    // COALESCE is needed because comparing a NULL route with <> yields NULL, which would drop the
    // receiver side of rows that have no route.
    const QString receives =
        QStringLiteral("%1.receiver_id = %2 AND COALESCE(%1.money_route, 'Legacy') <> "
                       "'InternalTransfer'")
            .arg(tx, client);
    const QString sends = QStringLiteral("%1.sender_id = %2").arg(tx, client);
    // A CASE without ELSE gives NULL when the client is not on that side, and TOTAL skips NULLs.
    // LOWER puts "Deposit" and "deposit" in one group and matches the lower-case names addGroup()
    // compares with.
    return QStringLiteral("CASE WHEN %2 THEN %1.receiver_currency END AS in_currency, "
                          "CASE WHEN %3 THEN %1.sender_currency END AS own_currency, "
                          "CASE WHEN %3 THEN LOWER(%1.type) END AS own_type, "
                          "TOTAL(CASE WHEN %2 THEN %1.receiver_amount END) AS received, "
                          "TOTAL(CASE WHEN %3 THEN %1.sender_amount END) AS sent")
        .arg(tx, receives, sends);
}

QString groupBy()
{
    // These are the aliases given in groupColumns(); a renamed alias must change in both places.
    return QStringLiteral("in_currency, own_currency, own_type");
}

void Totals::addGroup(const QVariantMap &group)
{
    addGroup(group.value(QStringLiteral("in_currency")), group.value(QStringLiteral("own_currency")),
             group.value(QStringLiteral("own_type")), group.value(QStringLiteral("received")),
             group.value(QStringLiteral("sent")));
}

void Totals::addGroup(const QVariant &inCurrency, const QVariant &ownCurrency,
                      const QVariant &ownType, const QVariant &receivedAmount,
                      const QVariant &sent)
{
    // Example with the same currency on both sides, received 100 and sent 40: a deposit adds only
    // the 100 to the deposits, while a withdrawal adds 100 to the deposits and 40 to the
    // withdrawals. With two different currencies a deposit adds both amounts, each under its own
    // currency.
    const int received = currencyIndex(inCurrency);
    const int own = currencyIndex(ownCurrency);
    if (received >= 0)
        deposits[received] += amountOf(receivedAmount);
    if (own < 0)
        return;
    const QString type = ownType.toString();
    // A row that already credits the client in this currency as receiver is not counted again
    // as the client's own deposit: the first case of the rule decides.
    if (type == QLatin1String("deposit") && received != own)
        deposits[own] += amountOf(sent);
    else if (type == QLatin1String("withdrawal"))
        withdrawals[own] += amountOf(sent);
}

} // namespace LedgerBalanceRule
