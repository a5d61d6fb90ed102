/*
 * Maps currencies to and from texts: a wire name to its currency, and a currency to its Persian
 * label or its key in a balance summary.
 */
#include "models/currency.h"

Currency currencyByName(const QString &text)
{
    // An unknown name counts as Rial, so a caller that must tell it apart should use fromWireName
    // itself.
    return fromWireName<Currency>(text).value_or(Currency::Rial);
}

QString currencyPersianName(Currency currency)
{
    switch (currency) {
    case Currency::Rial:
        return QStringLiteral("تومان بانکی");
    case Currency::ChequeToman:
        return QStringLiteral("تومان چک");
    case Currency::Afghani:
        return QStringLiteral("افغانی");
    case Currency::Dollar:
        return QStringLiteral("دالر");
    case Currency::Kaldar:
        return QStringLiteral("کلدار");
    case Currency::Euro:
        return QStringLiteral("یورو");
    case Currency::Lira:
        return QStringLiteral("لیر");
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new currency is not handled.
    return {};
}

// ClientBalanceRow::fromSummary looks nets up by these keys, and a key that the summary lacks
// reads as 0 without an error.
QString currencyBalanceKey(Currency currency)
{
    switch (currency) {
    case Currency::Rial:
        return QStringLiteral("net_rial");
    case Currency::ChequeToman:
        return QStringLiteral("net_cheque_toman");
    case Currency::Afghani:
        return QStringLiteral("net_afghani");
    case Currency::Dollar:
        return QStringLiteral("net_dollar");
    case Currency::Kaldar:
        return QStringLiteral("net_kaldar");
    case Currency::Euro:
        return QStringLiteral("net_euro");
    case Currency::Lira:
        return QStringLiteral("net_lira");
    }
    return {};
}
