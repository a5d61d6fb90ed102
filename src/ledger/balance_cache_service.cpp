/*
 * Holds the last balance list in process memory and its dirty flag in the preferences. A caller
 * notes the generation before computing a list and hands it to save; a change in between raises
 * the counter, so the late list is dropped. markDirty, clear and save alter the list through one
 * queue, while load, ageMillis and isDirty read without waiting for it.
 */
#include "ledger/balance_cache_service.h"

#include "platform/clock.h"
#include "platform/preference_store.h"
#include "utils/action_queue.h"

namespace {

const QString kDirtyKey = QStringLiteral("one_glance_balances_dirty_v1");
// The list was once persisted under these; they are removed wherever the cache is touched.
const QString kObsoleteListKey = QStringLiteral("one_glance_balances_v1");
const QString kObsoleteTimeKey = QStringLiteral("one_glance_balances_ts_v1");

struct State
{
    std::optional<QList<ClientBalanceEntry>> entries;
    std::optional<qint64> savedAt;
    int generation = 0;
    ActionQueue queue;
};

State &state()
{
    static State s;
    return s;
}

void removeObsoleteKeys()
{
    PreferenceStore &prefs = PreferenceStore::instance();
    prefs.remove(kObsoleteListKey);
    prefs.remove(kObsoleteTimeKey);
}

void forgetEntries()
{
    state().entries.reset();
    state().savedAt.reset();
}

} // namespace

QCoro::Task<void> BalanceCacheService::markDirty()
{
    // Raised outside the queue, so that a save already waiting there with the old number is
    // refused too.
    ++state().generation;
    // The queued task is bound to a name first: GCC 12 destroys a lambda temporary that sits
    // inside a co_await expression twice.
    QCoro::Task<void> action = state().queue.enqueue([] {
        forgetEntries();
        PreferenceStore::instance().setValue(kDirtyKey, true);
    });
    co_await action;
}

QCoro::Task<void> BalanceCacheService::clear()
{
    ++state().generation;
    QCoro::Task<void> action = state().queue.enqueue([] {
        forgetEntries();
        removeObsoleteKeys();
        PreferenceStore::instance().remove(kDirtyKey);
    });
    co_await action;
}

QCoro::Task<void> BalanceCacheService::save(QList<ClientBalanceEntry> entries, int generation,
                                            qint64 generatedAt)
{
    QCoro::Task<void> action = state().queue.enqueue([entries, generation, generatedAt] {
        // Example: a list is computed at generation 4 and markDirty raises it to 5. A save with 4
        // returns here, so the list stays forgotten and the dirty flag stays set.
        if (state().generation != generation)
            return;
        state().entries = entries;
        state().savedAt = generatedAt;
        removeObsoleteKeys();
        PreferenceStore::instance().setValue(kDirtyKey, false);
    });
    co_await action;
}

QCoro::Task<std::optional<QList<ClientBalanceEntry>>> BalanceCacheService::load()
{
    removeObsoleteKeys();
    // A named copy: QCoro moves from a non-const lvalue given to co_return.
    std::optional<QList<ClientBalanceEntry>> copy = state().entries;
    co_return copy;
}

std::optional<qint64> BalanceCacheService::ageMillis()
{
    if (!state().savedAt)
        return std::nullopt;
    // The result is negative when the clock was set back after the list was computed.
    return Clock::instance().nowUtc().toMSecsSinceEpoch() - *state().savedAt;
}

QCoro::Task<bool> BalanceCacheService::isDirty()
{
    co_return PreferenceStore::instance().value(kDirtyKey, false).toBool();
}

int BalanceCacheService::generation()
{
    return state().generation;
}

void BalanceCacheService::resetForTesting()
{
    forgetEntries();
    // The stored dirty flag is left alone, just as it outlives a real restart.
    state().generation = 0;
}
