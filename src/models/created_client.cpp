/*
 * Reads the store's answer to a creation into the client, its opening balances and the password
 * passed in. The parts are read independently: a client row that fails to read does not stop the
 * openings, and a bad opening does not stop the others.
 */
#include "models/created_client.h"

#include "models/enum_names.h"
#include "models/ledger_amount.h"
#include "utils/value_readers.h"

#include <exception>

CreatedClient CreatedClient::read(const QVariantMap &stored, std::optional<QString> password)
{
    CreatedClient created;
    created.password = std::move(password);
    try {
        created.client = Client::fromJson(stored);
    } catch (const std::exception &) {
        // The exception ends here because the client is already stored; none tells the caller that
        // only the reading failed.
        created.client.reset();
    }
    for (const QVariant &entry : stored.value(QStringLiteral("opening_transactions")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap row = entry.toMap();
        const QVariant typeValue = row.value(QStringLiteral("type"));
        const QVariant currencyValue = row.value(QStringLiteral("sender_currency"));
        // The type is checked first so that toString does not turn a number or another value into
        // a name.
        const std::optional<TransactionType> type =
            typeValue.typeId() == QMetaType::QString
                ? fromWireName<TransactionType>(typeValue.toString())
                : std::nullopt;
        const std::optional<Currency> currency =
            currencyValue.typeId() == QMetaType::QString
                ? fromWireName<Currency>(currencyValue.toString())
                : std::nullopt;
        const std::optional<double> amount =
            LedgerAmount::ofValue(row.value(QStringLiteral("sender_amount")));
        // All three are required, as an Opening cannot hold none and its defaults would pass for a
        // real Rial deposit.
        if (type && currency && amount)
            created.openings.append({*type, *amount, *currency});
    }
    return created;
}
