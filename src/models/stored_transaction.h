// A transaction the ledger has just stored, created or edited: its row (a transfer's sender leg
// carries both legs under "transactions") and, after a creation, the sender's net balances
// when they could be read.
#pragma once

#include "models/client_balance_row.h"

#include <QVariantMap>

#include <optional>

struct StoredTransaction
{
    QVariantMap transaction;
    std::optional<ClientBalanceRow> balanceSummary;
};
