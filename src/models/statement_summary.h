// A client's totals as a statement shows them: per currency what the client received and paid
// and the net of the two, and the commission in afghani. The accountant's statement and the
// client's home fill it by their own rules; the summary cards, the account statement receipt
// and the share text read it.
#pragma once

#include "models/currency.h"

#include <array>

struct StatementSummary
{
    // Indexed by LedgerBalanceRule::currencies() (rial, cheque toman, afghani, kaldar, dollar,
    // euro, lira).
    std::array<double, 7> deposits{};
    std::array<double, 7> withdrawals{};
    double commissionAfghani = 0;

    double net(int index) const { return deposits[index] - withdrawals[index]; }
    // The index of currency in the arrays.
    static int indexOf(Currency currency);
    // Received, paid or net is not zero (a figure that is not a number counts).
    bool hasActivity(int index) const;

    bool operator==(const StatementSummary &) const = default;
};
