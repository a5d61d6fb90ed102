// The seven ledger currencies. "Rial" is shown to users as bank toman.
#pragma once

#include "models/enum_names.h"

enum class Currency { Rial, ChequeToman, Afghani, Dollar, Kaldar, Euro, Lira };

template <> struct EnumNames<Currency>
{
    static constexpr const char *typeName = "Currency";
    static constexpr std::array<const char *, 7> names = {
        "Rial", "ChequeToman", "Afghani", "Dollar", "Kaldar", "Euro", "Lira"};
};

// The first currency whose wire name equals text exactly; any other text gives Rial.
Currency currencyByName(const QString &text);

// The Persian label of a currency, e.g. "تومان بانکی" for Rial.
QString currencyPersianName(Currency currency);

// The balance key of a currency in balance rows, e.g. "net_cheque_toman".
QString currencyBalanceKey(Currency currency);
