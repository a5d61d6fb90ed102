#include "models/statement_summary.h"

#include "models/ledger_balance_rule.h"

#include <algorithm>

int StatementSummary::indexOf(Currency currency)
{
    const auto &order = LedgerBalanceRule::currencies();
    return int(std::find(order.cbegin(), order.cend(), currency) - order.cbegin());
}

bool StatementSummary::hasActivity(int index) const
{
    // NaN != 0 holds, so an unreadable figure is shown rather than hidden.
    return deposits[index] != 0 || withdrawals[index] != 0 || net(index) != 0;
}
