// A client the ledger has just created, read from the rows it stored: the client (none when its
// row did not read as one: it is stored all the same), the opening balances recorded with it,
// and the password the form gave (none when the form gave none), which the created dialog
// shows once.
#pragma once

#include "models/client.h"
#include "models/currency.h"
#include "models/transaction_type.h"

#include <QList>
#include <QString>

#include <optional>

struct CreatedClient
{
    struct Opening
    {
        TransactionType type = TransactionType::Deposit;
        double amount = 0;
        Currency currency = Currency::Rial;

        bool operator==(const Opening &) const = default;
    };

    std::optional<Client> client;
    QList<Opening> openings;
    std::optional<QString> password;

    // The store's answer to a creation: the client row with its "opening_transactions" rows.
    // An opening row whose type, amount or currency does not read is left out.
    static CreatedClient read(const QVariantMap &stored, std::optional<QString> password);
};
