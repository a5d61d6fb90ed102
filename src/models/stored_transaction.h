// A transaction the ledger has just stored: its row (a transfer's sender leg carries both legs
// under "transactions") and the sender's balance summary after the write, when it could be read.
#pragma once

#include <QVariantMap>

#include <optional>

struct StoredTransaction
{
    QVariantMap transaction;
    std::optional<QVariantMap> balanceSummary;
};
