// Seeding a million rows in one go: the kept balance totals are summed once from the rows when
// the file opens again (the open puts back the triggers that keep them), instead of being kept
// row by row while the rows go in.
#pragma once

#include "local/db.h"
#include "local/migrations/balance_totals_sql.h"

namespace BenchSeeding {

// In the seeding transaction, before its rows.
inline void stopKeepingTotals(Db &t)
{
    for (const QString &name : BalanceTotalsSql::triggerNames())
        t.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(name));
}

} // namespace BenchSeeding
