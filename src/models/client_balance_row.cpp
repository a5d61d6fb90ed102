#include "models/client_balance_row.h"

#include "models/ledger_amount.h"

#include <stdexcept>

ClientBalanceRow ClientBalanceRow::fromSummary(const QString &clientId, const QVariantMap &summary)
{
    ClientBalanceRow row;
    row.clientId = clientId;
    for (Currency currency : enumValues<Currency>()) {
        const QString key = currencyBalanceKey(currency);
        const std::optional<double> net = LedgerAmount::ofValue(summary.value(key));
        if (!net)
            throw std::invalid_argument(
                ("Balance summary without a readable " + key).toStdString());
        row.nets[std::size_t(currency)] = *net;
    }
    return row;
}
