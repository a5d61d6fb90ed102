// The encrypted-sync holder: binding reads the stored status and the outbox counts, marks an
// unfinished setup as interrupted and stores it back, stale bindings change nothing, a failing
// status read ends the loading with an error, a failing count read keeps the stored counts,
// refreshes, and what pause and resume would allow.
#include "providers/sync_v2_provider.h"
#include "repositories/sync_v2_consent_repository.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"
#include "sync/sync_v2_local_status_reader.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Keeps statuses in memory by workspace id. An id that was never stored reads as a default
// SyncV2Status, not as an error; the tests with "ws-2" build on that.
struct MemoryConsent : SyncV2ConsentRepository
{
    QHash<QString, SyncV2Status> stored;
    bool failRead = false;
    SyncV2Status read(const QString &id) override
    {
        // Thrown directly from the call, as this read is no coroutine.
        if (failRead)
            throw std::runtime_error("damaged store");
        return stored.value(id);
    }
    void write(const QString &id, const SyncV2Status &status) override { stored.insert(id, status); }
};

// Answers with the counts the test has set. The delay is looked at when the read is called, but
// "fail" and "counts" only after the wait, so a delayed read returns what they hold when it wakes.
struct ScriptedReader : SyncV2LocalStatusReader
{
    SyncV2LocalQueueSnapshot counts;
    bool fail = false;
    int delayMs = 0;
    QCoro::Task<SyncV2LocalQueueSnapshot> read(QString) override
    {
        if (delayMs) {
            auto wait = Clock::instance().sleep(delayMs);
            co_await std::move(wait);
        }
        if (fail)
            throw std::runtime_error("locked");
        co_return counts;
    }
};

// Builds a stored status with a pending count of 9. No scripted count uses that number, so a 9
// after binding means the stored value was kept.
SyncV2Status withState(SyncV2ConsentState state, bool kit = false)
{
    SyncV2Status::Changes c;
    c.state = state;
    c.recoveryKitConfirmed = kit;
    c.pendingCount = 9;
    return SyncV2Status().copyWith(c);
}

} // namespace

class TestSyncV2Provider : public QObject
{
    Q_OBJECT

    std::shared_ptr<MemoryConsent> m_consent;
    std::shared_ptr<ScriptedReader> m_reader;
    // Empty means that nobody is signed in.
    std::optional<QString> m_signedIn;
    std::unique_ptr<FakeClock> m_clock;

    // The holder shares the consent store and the reader with the test, so changes made to them
    // later take effect. The lambda looks at m_signedIn on each call, which lets a test sign in
    // another account on the same holder.
    std::unique_ptr<SyncV2Provider> make()
    {
        SyncV2Provider::Collaborators c;
        c.consent = m_consent;
        c.reader = m_reader;
        c.currentWorkspace = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return m_signedIn;
        };
        return std::make_unique<SyncV2Provider>(c);
    }

private Q_SLOTS:
    void init()
    {
        m_consent = std::make_shared<MemoryConsent>();
        m_reader = std::make_shared<ScriptedReader>();
        m_signedIn = QStringLiteral("ws-1");
        m_clock = std::make_unique<FakeClock>();
        // Clock keeps a plain pointer, so cleanup clears it before the fake is destroyed.
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void bindingTakesTheCountsAndRepairsAnUnfinishedSetup()
    {
        m_consent->stored.insert("ws-1", withState(SyncV2ConsentState::enabling));
        // The first number is the pending count and the second the failed count, as the checks
        // below show; they replace the stored 9.
        m_reader->counts = {2, 1, 0};
        auto holder = make();
        // A holder counts as loading from its construction, before initialize is called.
        QVERIFY(holder->isLoading());
        awaitTask(holder->initialize());
        QVERIFY(!holder->isLoading());
        QVERIFY(holder->isBound());
        QCOMPARE(holder->status().state(), SyncV2ConsentState::error);
        QCOMPARE(holder->status().failureCode(), std::optional<QString>("setup_interrupted"));
        // An exact comparison works because the fake clock stands still unless a test advances it.
        QCOMPARE(holder->status().retryAt(), std::optional<QDateTime>(m_clock->nowUtc()));
        QCOMPARE(holder->status().pendingCount(), 2);
        QCOMPARE(holder->status().failedCount(), 1);
        QVERIFY(holder->hasUnsyncedChanges());
        // What was written back must equal what is shown, new counts included.
        QCOMPARE(m_consent->stored.value("ws-1"), holder->status());
    }

    void aFailingCountReadKeepsTheStoredCounts()
    {
        m_consent->stored.insert("ws-1", withState(SyncV2ConsentState::paused));
        m_reader->fail = true;
        auto holder = make();
        awaitTask(holder->initialize());
        // The error is swallowed: binding succeeds and the stored 9 remains.
        QCOMPARE(holder->status().pendingCount(), 9);
        QVERIFY(holder->canResume());
        QVERIFY(!holder->canPause());
        // A refresh that fails changes nothing either.
        awaitTask(holder->refreshLocalStatus());
        QCOMPARE(holder->status().pendingCount(), 9);
        m_reader->fail = false;
        // With the reader working again, the zeros must replace the 9 in the holder and in the
        // store.
        m_reader->counts = {0, 0, 0};
        awaitTask(holder->refreshLocalStatus());
        QVERIFY(!holder->hasUnsyncedChanges());
        QCOMPARE(m_consent->stored.value("ws-1").pendingCount(), 0);
    }

    void aFailingStatusReadEndsTheSpinnerWithAnError()
    {
        m_consent->failRead = true;
        auto holder = make();
        QSignalSpy changed(holder.get(), &SyncV2Provider::changed);
        awaitTask(holder->initialize());
        QVERIFY(!holder->isLoading());
        QVERIFY(holder->loadError().has_value());
        // The exact number is left open; at least two notifications are required.
        QVERIFY(changed.size() >= 2);
    }

    void nobodySignedInLeavesTheInitialStatusBound()
    {
        m_signedIn.reset();
        auto holder = make();
        awaitTask(holder->initialize());
        QVERIFY(!holder->isLoading());
        // Being bound does not require a workspace; it means the lookup has ended.
        QVERIFY(holder->isBound());
        QCOMPARE(holder->status(), SyncV2Status());
        QVERIFY(!holder->hasUnsyncedChanges());
        // A later sign-in binds the new account.
        m_signedIn = QStringLiteral("ws-2");
        m_reader->counts = {3, 0, 0};
        awaitTask(holder->initialize());
        QCOMPARE(holder->workspaceId(), std::optional<QString>("ws-2"));
        QVERIFY(holder->hasUnsyncedChanges());
    }

    void anOvertakenBindingChangesNothing()
    {
        m_consent->stored.insert("ws-1", withState(SyncV2ConsentState::enabled, true));
        m_reader->delayMs = 1000;
        auto holder = make();
        // Runs up to the fake sleep and stays there, because the clock has not moved. It took its
        // delay of 1000 at the call, so setting the delay to 0 affects just the next binding.
        auto slow = watchTask(holder->bindWorkspace(QStringLiteral("ws-1")));
        m_reader->delayMs = 0;
        m_reader->counts = {5, 0, 0};
        awaitTask(holder->bindWorkspace(QStringLiteral("ws-2")));
        QCOMPARE(holder->workspaceId(), std::optional<QString>("ws-2"));
        // Wakes the first binding after the second has finished, so its late result has to be
        // dropped.
        m_clock->advance(1000);
        settle(slow);
        QCOMPARE(holder->workspaceId(), std::optional<QString>("ws-2"));
        QCOMPARE(holder->status().pendingCount(), 5);
        // Both reads give 5 pending, so the workspace id and this state show which binding won:
        // "ws-1" is stored as enabled, while the unstored "ws-2" has the default state.
        QCOMPARE(holder->status().state(), SyncV2ConsentState::offlineOnly);
    }

    void pauseNeedsAnEnabledOrRepairableState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("kit");
        QTest::addColumn<bool>("canPause");
        // An enabled state needs no confirmed kit, the error state does, and offline refuses even
        // with one.
        QTest::newRow("enabled") << int(SyncV2ConsentState::enabled) << false << true;
        QTest::newRow("error with kit") << int(SyncV2ConsentState::error) << true << true;
        QTest::newRow("error without kit") << int(SyncV2ConsentState::error) << false << false;
        QTest::newRow("offline") << int(SyncV2ConsentState::offlineOnly) << true << false;
    }
    void pauseNeedsAnEnabledOrRepairableState()
    {
        QFETCH(int, state);
        QFETCH(bool, kit);
        QFETCH(bool, canPause);
        m_consent->stored.insert("ws-1", withState(SyncV2ConsentState(state), kit));
        auto holder = make();
        awaitTask(holder->initialize());
        QCOMPARE(holder->canPause(), canPause);
        const SyncV2Status before = holder->status();
        awaitTask(holder->pause());
        // pause() leaves the status as it was in all four rows, also where canPause answers true.
        QCOMPARE(holder->status(), before);
    }
};

QTEST_GUILESS_MAIN(TestSyncV2Provider)
#include "tst_sync_v2_provider.moc"
