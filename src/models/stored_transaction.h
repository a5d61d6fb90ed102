// A transaction the ledger has just stored, created or edited: its row (a transfer's sender leg
// carries both legs under "transactions") and, after a creation, the sender's balance summary
// when it could be read.
#pragma once

#include <QVariantMap>

#include <optional>

struct StoredTransaction
{
    QVariantMap transaction;
    std::optional<QVariantMap> balanceSummary;
};
