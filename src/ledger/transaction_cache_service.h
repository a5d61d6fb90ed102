// The last loaded transaction lists, kept in memory by list key ("today", "all") so the
// list screen can show them at once. Only the dirty flag survives a restart. A generation
// counter, raised by every markDirty, lets a loader hand back the generation it started
// from: a list loaded before a later change is never stored.
#pragma once

#include "models/transaction.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class TransactionCacheService
{
public:
    // Raises the generation at once, then (queued) forgets every list and sets the flag.
    static QCoro::Task<void> markDirty();
    // Queued: stores the list when the generation is still the given one, and clears the flag.
    static QCoro::Task<void> save(QString listKey, QList<Transaction> transactions, int generation);
    // A copy of the cached list, or nothing.
    static QCoro::Task<std::optional<QList<Transaction>>> load(QString listKey);
    // Milliseconds since the list was stored, or nothing when none is.
    static std::optional<qint64> ageMillis(const QString &listKey);
    // The persisted flag; false when never set.
    static QCoro::Task<bool> isDirty();
    static int generation();

    // Forgets the memory (tests; stands in for a process restart).
    static void resetForTesting();
};
