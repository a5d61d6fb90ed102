// The last computed at-a-glance list of client balances, kept in memory so the screen can
// show it at once. Only the dirty flag survives a restart. Like the transaction cache, a
// generation counter raised by every change discards a list that was loaded before it.
#pragma once

#include "models/client_balance_entry.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

class BalanceCacheService
{
public:
    // Raises the generation at once, then (queued) forgets the list and sets the flag.
    static QCoro::Task<void> markDirty();
    // Raises the generation at once, then (queued) forgets the list and deletes every
    // preference of the cache, the flag included (after a restore of the workspace).
    static QCoro::Task<void> clear();
    // Queued: stores the list, computed at generatedAt (ms since the epoch), when the
    // generation is still the given one, and clears the flag.
    static QCoro::Task<void> save(QList<ClientBalanceEntry> entries, int generation,
                                  qint64 generatedAt);
    // A copy of the cached list, or nothing.
    static QCoro::Task<std::optional<QList<ClientBalanceEntry>>> load();
    // Milliseconds since the cached list was computed, or nothing.
    static std::optional<qint64> ageMillis();
    // The persisted flag; false when never set.
    static QCoro::Task<bool> isDirty();
    static int generation();

    // Forgets the memory (tests; stands in for a process restart).
    static void resetForTesting();
};
