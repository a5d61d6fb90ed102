// The maintained balance totals: per workspace, account period, client and currency, the
// deposits and withdrawals of the counted transactions linked to the client through that
// period, as the ledger's balance rule sums them. Triggers on the transactions and their
// links keep the totals in the very statement (and so the very database transaction) of
// every write, whichever code path writes; the balance list then reads one row per client
// and currency of the active periods instead of summing the whole ledger.
#pragma once

#include <QString>
#include <QStringList>

namespace BalanceTotalsSql {

// Raised whenever the triggers' arithmetic changes: a file built under another version is
// summed again from its rows when it opens.
inline constexpr int ruleVersion = 1;

// The totals table and the one-row table that records which rule built them.
QStringList tables();
// The triggers' names, to find a file that lost one (a table rebuild drops its triggers).
QStringList triggerNames();
QStringList triggers();
// Replaces every total by the sums over the rows and records the rule's version.
QStringList rebuild();

} // namespace BalanceTotalsSql
