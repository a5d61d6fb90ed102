#include "services/ledger_balance_rule.h"

namespace LedgerBalanceRule {

const std::array<Currency, 7> &currencies()
{
    static const std::array<Currency, 7> all = {Currency::Rial,   Currency::ChequeToman,
                                                Currency::Afghani, Currency::Kaldar,
                                                Currency::Dollar, Currency::Euro, Currency::Lira};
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

QString depositExpression(const QString &tx, const QString &client, Currency currency)
{
    // Currency names are the fixed wire names, safe to write as literals.
    const QString name = wireName(currency);
    return QStringLiteral("CASE WHEN %1.receiver_id = %2 AND %1.receiver_currency = '%3' "
                          "AND COALESCE(%1.money_route, 'Legacy') <> 'InternalTransfer' "
                          "THEN COALESCE(%1.receiver_amount, 0) "
                          "WHEN %1.sender_id = %2 AND LOWER(%1.type) = 'deposit' "
                          "AND %1.sender_currency = '%3' THEN COALESCE(%1.sender_amount, 0) "
                          "ELSE 0 END")
        .arg(tx, client, name);
}

QString withdrawalExpression(const QString &tx, const QString &client, Currency currency)
{
    const QString name = wireName(currency);
    return QStringLiteral("CASE WHEN %1.sender_id = %2 AND LOWER(%1.type) = 'withdrawal' "
                          "AND %1.sender_currency = '%3' THEN COALESCE(%1.sender_amount, 0) "
                          "ELSE 0 END")
        .arg(tx, client, name);
}

} // namespace LedgerBalanceRule
