/*
 * Checks the cache of client balances: the list lives in the process, while the dirty flag is kept
 * in the preferences. A save carries the generation read when its data was loaded, and a change in
 * between makes that save void. The service is static, so each test starts with fresh preferences,
 * a fresh clock and a reset service.
 */
#include "ledger/balance_cache_service.h"

#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTest>

namespace {
ClientBalanceEntry entry(const QString &id, double afghani)
{
    return ClientBalanceEntry(id, QStringLiteral("کریم"), std::nullopt, std::nullopt, 0, 0, afghani,
                              0, 0, 0, 0);
}

// A missing list and an empty one both give no ids, so tests that care about the difference
// compare load() with std::nullopt directly.
QStringList ids(const std::optional<QList<ClientBalanceEntry>> &list)
{
    QStringList out;
    if (list) {
        for (const ClientBalanceEntry &e : *list)
            out << e.id();
    }
    return out;
}
} // namespace

class tst_BalanceCacheService : public QObject
{
    Q_OBJECT

    std::optional<PrefsClockFixture> m_env;

    qint64 now() { return m_env->clock().nowUtc().toMSecsSinceEpoch(); }
    static std::optional<QList<ClientBalanceEntry>> load()
    {
        return awaitTask(BalanceCacheService::load());
    }
    static void save(QList<ClientBalanceEntry> entries, int generation, qint64 at)
    {
        awaitTask(BalanceCacheService::save(std::move(entries), generation, at));
    }
    static bool isDirty() { return awaitTask(BalanceCacheService::isDirty()); }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_env.emplace();
        // Static state outlives a test, so without this reset a list saved by one test would show
        // up in the next.
        BalanceCacheService::resetForTesting();
    }

    void cleanup() { m_env.reset(); }

    void savedListComesBackWithItsComputedTime()
    {
        QVERIFY(!isDirty());
        QCOMPARE(load(), std::nullopt);
        awaitTask(BalanceCacheService::markDirty());
        // Computed two seconds ago, stored now: the age counts from the computation.
        save({entry("c1", 10), entry("c2", -5)}, BalanceCacheService::generation(), now() - 2000);
        // The save also lowered the flag that markDirty() had raised.
        QVERIFY(!isDirty());
        QCOMPARE(ids(load()), (QStringList{"c1", "c2"}));
        QCOMPARE(BalanceCacheService::ageMillis(), std::optional<qint64>(2000));
        m_env->clock().advance(500);
        QCOMPARE(BalanceCacheService::ageMillis(), std::optional<qint64>(2500));
        QCOMPARE(load()->at(1).afghani(), -5.0);
    }

    void changeBetweenLoadAndSaveDropsTheSave_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("markDirty") << false;
        QTest::newRow("clear") << true;
    }

    void changeBetweenLoadAndSaveDropsTheSave()
    {
        QFETCH(bool, clear);
        save({entry("old", 1)}, BalanceCacheService::generation(), now());
        // Taken before the change starts, so the second save presents an outdated generation. Read
        // after it, the save would be accepted.
        const int generation = BalanceCacheService::generation();
        auto change =
            watchTask(clear ? BalanceCacheService::clear() : BalanceCacheService::markDirty());
        save({entry("stale", 2)}, generation, now());
        // Settled only after the save, so the save runs into a change that has not been waited
        // for.
        settle(change);
        QCOMPARE(load(), std::nullopt);
        QCOMPARE(BalanceCacheService::ageMillis(), std::nullopt);
        // Both changes empty the cache, but only markDirty() leaves the flag up.
        QCOMPARE(isDirty(), !clear);
    }

    void clearRemovesEveryPreferenceOfTheCache()
    {
        awaitTask(BalanceCacheService::markDirty());
        m_env->prefs().setValue("one_glance_balances_v1", "[]");
        m_env->prefs().setValue("one_glance_balances_ts_v1", 5);
        m_env->prefs().setValue("unrelated", 1);
        awaitTask(BalanceCacheService::clear());
        QCOMPARE(m_env->prefs().keys(), QStringList{"unrelated"});
        QVERIFY(!isDirty());
    }

    void obsoleteKeysAreRemovedOnLoadAndSave()
    {
        m_env->prefs().setValue("one_glance_balances_v1", "[]");
        m_env->prefs().setValue("one_glance_balances_ts_v1", 5);
        // Called for its side effect alone: loading removes the two old keys.
        load();
        QVERIFY(m_env->prefs().keys().isEmpty());
        m_env->prefs().setValue("one_glance_balances_v1", "[]");
        save({entry("a", 1)}, BalanceCacheService::generation(), now());
        // The flag's key remains after a save, although the flag itself is down.
        QCOMPARE(m_env->prefs().keys(), QStringList{"one_glance_balances_dirty_v1"});
    }

    void onlyTheFlagSurvivesARestart()
    {
        save({entry("a", 1)}, BalanceCacheService::generation(), now());
        awaitTask(BalanceCacheService::markDirty());
        // Stands in for a restart: the process state goes, while the preferences in m_env stay.
        BalanceCacheService::resetForTesting();
        QVERIFY(isDirty());
        QCOMPARE(load(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_BalanceCacheService)
#include "tst_balance_cache_service.moc"
