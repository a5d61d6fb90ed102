/*
 * Checks a cache that holds transaction lists in memory per key, next to a dirty flag kept in the
 * preferences. A caller reads generation() before loading and passes it to save(); a change in
 * between raises it through markDirty(), and the save is dropped. The awaitTask() wrappers turn
 * the asynchronous calls into blocking ones, and init() gives each test a new fixture and a reset
 * service.
 */
#include "ledger/transaction_cache_service.h"

#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTest>

namespace {
Transaction transaction(const QString &id)
{
    Transaction t;
    t.id = id;
    t.senderName = QStringLiteral("احمد");
    t.senderAmount = 100;
    return t;
}

// A missing list and an empty one both give an empty result, so tests for a missing list compare
// load() with std::nullopt instead.
QStringList ids(const std::optional<QList<Transaction>> &list)
{
    QStringList out;
    if (list) {
        for (const Transaction &t : *list)
            out << t.id;
    }
    return out;
}
} // namespace

class tst_TransactionCacheService : public QObject
{
    Q_OBJECT

    std::optional<PrefsClockFixture> m_env;

    static std::optional<QList<Transaction>> load(const QString &key)
    {
        return awaitTask(TransactionCacheService::load(key));
    }
    static void save(const QString &key, QList<Transaction> list, int generation)
    {
        awaitTask(TransactionCacheService::save(key, std::move(list), generation));
    }
    static bool isDirty() { return awaitTask(TransactionCacheService::isDirty()); }

private Q_SLOTS:
    // Points Qt's standard paths at test locations, away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_env.emplace();
        // The service is static and keeps its lists between tests, so it is reset once the new
        // fixture is in place.
        TransactionCacheService::resetForTesting();
    }

    void cleanup() { m_env.reset(); }

    void freshInstallationIsNotDirtyAndHasNothing()
    {
        QVERIFY(!isDirty());
        QCOMPARE(load("all"), std::nullopt);
        QCOMPARE(TransactionCacheService::ageMillis("all"), std::nullopt);
    }

    void savedListComesBackPerKeyAndClearsTheFlag()
    {
        awaitTask(TransactionCacheService::markDirty());
        QVERIFY(isDirty());
        // Read after markDirty(), which raises the generation; the value from before would make
        // the save below be dropped and leave the flag set.
        const int generation = TransactionCacheService::generation();
        save("today", {transaction("t1"), transaction("t2")}, generation);
        QVERIFY(!isDirty());
        QCOMPARE(ids(load("today")), (QStringList{"t1", "t2"}));
        QCOMPARE(load("all"), std::nullopt);

        // The caller's copy is its own.
        auto copy = load("today");
        copy->removeFirst();
        QCOMPARE(ids(load("today")), (QStringList{"t1", "t2"}));
    }

    void changeBetweenLoadAndSaveDropsTheSave()
    {
        const int generation = TransactionCacheService::generation();
        // A change is committed while the screen is still loading.
        auto dirty = watchTask(TransactionCacheService::markDirty());
        // The generation has moved before the task is awaited, so the save below is already out of
        // date when it starts.
        QCOMPARE(TransactionCacheService::generation(), generation + 1);
        save("all", {transaction("stale")}, generation);
        settle(dirty);
        QCOMPARE(load("all"), std::nullopt);
        // A dropped save must not clear the flag either, or the change would go unnoticed.
        QVERIFY(isDirty());
    }

    void markDirtyForgetsEveryList()
    {
        save("today", {transaction("a")}, TransactionCacheService::generation());
        save("all", {transaction("b")}, TransactionCacheService::generation());
        awaitTask(TransactionCacheService::markDirty());
        QCOMPARE(load("today"), std::nullopt);
        QCOMPARE(load("all"), std::nullopt);
        QCOMPARE(TransactionCacheService::ageMillis("all"), std::nullopt);
    }

    void ageGrowsWithTimeUntilTheNextChange()
    {
        save("all", {transaction("a")}, TransactionCacheService::generation());
        QCOMPARE(TransactionCacheService::ageMillis("all"), std::optional<qint64>(0));
        m_env->clock().advance(1500);
        QCOMPARE(TransactionCacheService::ageMillis("all"), std::optional<qint64>(1500));
        QCOMPARE(TransactionCacheService::ageMillis("today"), std::nullopt);
        awaitTask(TransactionCacheService::markDirty());
        QCOMPARE(TransactionCacheService::ageMillis("all"), std::nullopt);
    }

    void onlyTheFlagSurvivesARestart()
    {
        save("all", {transaction("a")}, TransactionCacheService::generation());
        awaitTask(TransactionCacheService::markDirty());
        save("all", {transaction("b")}, TransactionCacheService::generation());
        awaitTask(TransactionCacheService::markDirty());
        // Stands in for a restart: memory is cleared while the preferences from init() stay.
        TransactionCacheService::resetForTesting();
        QVERIFY(isDirty());
        QCOMPARE(load("all"), std::nullopt);
    }

    void obsoleteKeysAreRemovedAndNeverWritten()
    {
        m_env->prefs().setValue("transactions_list_v1_all", "[]");
        m_env->prefs().setValue("transactions_ts_v1_all", 1);
        m_env->prefs().setValue("transactions_list_v1_today", "[]");
        load("all");
        QVERIFY(!m_env->prefs().contains("transactions_list_v1_all"));
        QVERIFY(!m_env->prefs().contains("transactions_ts_v1_all"));
        // Loading all removes the obsolete keys of all alone; the one of today goes with the save
        // below, which leaves just the dirty flag.
        QVERIFY(m_env->prefs().contains("transactions_list_v1_today"));
        save("today", {transaction("a")}, TransactionCacheService::generation());
        QCOMPARE(m_env->prefs().keys(), QStringList{"transactions_dirty_v1"});
    }
};

QTEST_GUILESS_MAIN(tst_TransactionCacheService)
#include "tst_transaction_cache_service.moc"
