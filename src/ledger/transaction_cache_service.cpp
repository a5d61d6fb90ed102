/*
 * Keeps the lists and their store times in one process-wide State; changes go through its
 * ActionQueue, while reads take straight from memory. A loader reads generation() before it
 * fetches and passes that number to save, which drops the list if markDirty was called since. A
 * fetch begun at generation 4, followed by a markDirty that makes it 5, is therefore not stored.
 */
#include "ledger/transaction_cache_service.h"

#include "platform/clock.h"
#include "platform/preference_store.h"
#include "utils/action_queue.h"

#include <QHash>

namespace {

const QString kDirtyKey = QStringLiteral("transactions_dirty_v1");
// Lists were once persisted under these; they are removed wherever a list key is touched.
const QString kObsoleteListPrefix = QStringLiteral("transactions_list_v1_");
const QString kObsoleteTimePrefix = QStringLiteral("transactions_ts_v1_");

struct State
{
    QHash<QString, QList<Transaction>> memory;
    QHash<QString, qint64> timestamps;
    int generation = 0;
    ActionQueue queue;
};

State &state()
{
    static State s;
    return s;
}

qint64 nowMillis()
{
    return Clock::instance().nowUtc().toMSecsSinceEpoch();
}

void removeObsoleteKeys(const QString &listKey)
{
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.remove(kObsoleteListPrefix + listKey);
    prefs.remove(kObsoleteTimePrefix + listKey);
}

} // namespace

QCoro::Task<void> TransactionCacheService::markDirty()
{
    // Raised outside the queue, so a save already waiting there is refused as well.
    ++state().generation;
    // The queued task is bound to a name first: GCC 12 destroys a lambda temporary that sits
    // inside a co_await expression twice.
    QCoro::Task<void> action = state().queue.enqueue([] {
        state().memory.clear();
        state().timestamps.clear();
        PreferenceStore::instance().setValue(kDirtyKey, true);
    });
    co_await action;
}

QCoro::Task<void> TransactionCacheService::save(QString listKey, QList<Transaction> transactions,
                                                int generation)
{
    QCoro::Task<void> action = state().queue.enqueue([listKey, transactions, generation] {
        // Compared when the action runs, not when save is called. Returning here also leaves the
        // dirty flag as it is, so an outdated list cannot clear it.
        if (state().generation != generation)
            return;
        state().memory.insert(listKey, transactions);
        state().timestamps.insert(listKey, nowMillis());
        removeObsoleteKeys(listKey);
        PreferenceStore::instance().setValue(kDirtyKey, false);
    });
    co_await action;
}

QCoro::Task<std::optional<QList<Transaction>>> TransactionCacheService::load(QString listKey)
{
    removeObsoleteKeys(listKey);
    const auto it = state().memory.constFind(listKey);
    if (it == state().memory.constEnd())
        co_return std::nullopt;
    co_return *it; // shared until the caller changes its copy
}

// Store times live only in memory, so after a restart there is no age until the next save.
std::optional<qint64> TransactionCacheService::ageMillis(const QString &listKey)
{
    const auto it = state().timestamps.constFind(listKey);
    if (it == state().timestamps.constEnd())
        return std::nullopt;
    return nowMillis() - *it;
}

QCoro::Task<bool> TransactionCacheService::isDirty()
{
    co_return PreferenceStore::instance().value(kDirtyKey, false).toBool();
}

int TransactionCacheService::generation()
{
    return state().generation;
}

// The persisted dirty flag is left alone, as it would be in a real restart.
void TransactionCacheService::resetForTesting()
{
    state().memory.clear();
    state().timestamps.clear();
    state().generation = 0;
}
