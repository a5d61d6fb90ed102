/*
 * Turns a client's net balances into receipt lines by walking a fixed table, whose order is the
 * printing order. Each entry also says whether its currency is printed at zero, so a client with
 * no balances still gets two lines.
 */
#include "documents/receipt_balance_service.h"

#include "utils/persian_number_utils.h"

#include <cmath>

namespace {

struct ReceiptCurrency
{
    Currency currency;
    const char16_t *label;
    bool printedWhenZero;
};

const ReceiptCurrency kCurrencies[] = {
    {Currency::Rial, u"تومان بانکی", true}, {Currency::ChequeToman, u"تومان چک", false},
    {Currency::Afghani, u"افغانی", true},   {Currency::Kaldar, u"کلدار", false},
    {Currency::Dollar, u"دالر", false},     {Currency::Euro, u"یورو", false},
    {Currency::Lira, u"لیر", false},
};

} // namespace

QList<ReceiptBalanceLine> ReceiptBalanceService::linesFor(const ClientBalanceRow &balances)
{
    QList<ReceiptBalanceLine> lines;
    for (const ReceiptCurrency &c : kCurrencies) {
        const double balance = balances.net(c.currency);
        if (balance == 0 && !c.printedWhenZero)
            continue;
        // For -1500 the sign is written by hand inside the embedding and the number is formatted
        // from 1500, so it carries no second minus. U+202C closes the embedding before the label.
        const QString amount = balance >= 0
                                   ? PersianNumberUtils::formatNumber(balance)
                                   : QStringLiteral("\u202A-") +
                                         PersianNumberUtils::formatNumber(std::fabs(balance)) +
                                         QStringLiteral("\u202C");
        lines.append({amount + QStringLiteral("  ") + QString::fromUtf16(c.label), balance > 0,
                      balance == 0});
    }
    return lines;
}
