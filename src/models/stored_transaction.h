// A transaction the ledger has just stored, created or edited: its id (a transfer's: its
// sender leg's) and, after a creation, the sender's net balances when they could be read.
#pragma once

#include "models/client_balance_row.h"

#include <QString>

#include <optional>

struct StoredTransaction
{
    QString id;
    std::optional<ClientBalanceRow> balanceSummary;
};
