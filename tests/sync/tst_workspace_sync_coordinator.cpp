// The sync coordinator in two halves: its rules over scripted collaborators (a stream fed by
// hand, a sync runner that fails or hangs on cue, the fake clock for the retry waits), and the
// process-wide coordinator end to end, where the API client's local writes reach the test
// service through it and a second device.
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "ledger/sync_request.h"
#include "net/api_service.h"
#include "repositories/connectivity_stream.h"
#include "repositories/local_first_repository.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/fake_service.h"
#include "support/fake_sync_log.h"
#include "support/ledger_drafts.h"
#include "support/signed_in_store.h"
#include "support/sync_test_device.h"
#include "support/task_watch.h"
#include "sync/workspace_sync_coordinator.h"
#include "sync/workspace_sync_service.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"

#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Runs queued events (follow-up requests, resumed waiters) without moving the fake clock.
void drainEvents()
{
    // Handling one event can queue another, for example when a resumed coroutine asks for a
    // follow-up, so a single pass could return halfway through a chain. Ten passes are a fixed
    // bound, not a wait for idleness.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A sync runner that fails the first `failures` calls and can be held open.
struct ScriptedRunner
{
    // Must be set before run(), which dereferences it unchecked.
    FakeClock *clock = nullptr;
    // Compared with the total number of calls so far, not counted down. After four calls, setting
    // it to 5 makes just the next call fail.
    int failures = 0;
    bool hold = false;
    QList<QDateTime> calls;
    // The gate of the call that is suspended now; empty when no call is held.
    std::optional<AsyncCompletion<void>> held;

    // The call is recorded before anything can suspend or throw, so held and failing attempts
    // count too.
    QCoro::Task<void> run()
    {
        calls.append(clock->nowUtc());
        if (hold) {
            // The gate is copied into `held` before the wait. release() completes that copy, so
            // this works only because copies of a completion share one state.
            AsyncCompletion<void> gate;
            held = gate;
            co_await gate;
        }
        // The size already includes this call, so it is the call's number counted from 1. With
        // failures = 3, calls 1 to 3 throw and call 4 succeeds.
        if (calls.size() <= failures)
            throw std::runtime_error("sync failed");
    }
    void release()
    {
        if (held) {
            // The member is emptied before the gate is completed. If completing it resumes the run
            // at once and the next held call stores its own gate, a later reset would wipe out
            // that new gate.
            AsyncCompletion<void> gate = *held;
            held.reset();
            gate.setValue();
        }
    }
};

TransactionDraft deposit(const QString &clientId, double amount)
{
    return LedgerDrafts::deposit(clientId, amount);
}

} // namespace

// Both halves share init() and cleanup(). The scripted tests drive m_coordinator; the end-to-end
// tests leave that one unstarted and use the process-wide instance, with the store's clock instead
// of m_clock.
class tst_WorkspaceSyncCoordinator : public QObject
{
    Q_OBJECT

    // --- Rules over scripted collaborators ---
    std::unique_ptr<FakeClock> m_clock;
    ScriptedRunner m_runner;
    bool m_signedIn = true;
    // The coordinator passes in the stream's parent, so the stream's lifetime is not ours. The
    // QPointer turns null when the stream is destroyed, which lets a test see that the
    // subscription is gone.
    QPointer<ConnectivityStream> m_stream;
    // Declared after the clock and the runner its callbacks use, so it is destroyed before them.
    std::unique_ptr<WorkspaceSyncCoordinator> m_coordinator;

    // The lambdas capture `this` and read the members when called, not when built. A test can
    // therefore change m_signedIn or m_runner after the coordinator exists and the next attempt
    // sees it.
    void makeCoordinator()
    {
        WorkspaceSyncCoordinator::Collaborators c;
        c.connectivity = [this](QObject *parent) {
            m_stream = new ConnectivityStream(parent);
            return m_stream.data();
        };
        c.syncRunner = [this] { return m_runner.run(); };
        c.signInCheck = [this]() -> QCoro::Task<bool> { co_return m_signedIn; };
        // Retry waits sleep on the fake clock, so they end only when a test advances it.
        c.delay = [this](int ms) { return m_clock->sleep(ms); };
        m_coordinator = std::make_unique<WorkspaceSyncCoordinator>(std::move(c));
    }
    // A flag through the stream, past its debounce.
    void setOnline(bool online)
    {
        // The stream exists only once the coordinator has called its factory, so tests call
        // start() first. A failing QVERIFY here leaves this helper, not the calling test.
        QVERIFY(m_stream);
        m_stream->feed(online);
        m_clock->advance(ConnectivityStream::kDebounceMs);
        drainEvents();
    }
    std::shared_ptr<TaskWatch<void>> request()
    {
        // Draining before the return means that a request with nothing to wait for is already done
        // when the caller looks, while one that joined a held run still shows done as false.
        auto watch = watchTask(m_coordinator->requestSync());
        drainEvents();
        return watch;
    }
    // Milliseconds from the first call to each later one.
    QList<qint64> callOffsets() const
    {
        // Calls at 0 s, 1 s and 3 s give {0, 1000, 3000}. With no calls the loop body never runs,
        // so first() is not asked of an empty list.
        QList<qint64> offsets;
        for (const QDateTime &at : m_runner.calls)
            offsets.append(m_runner.calls.first().msecsTo(at));
        return offsets;
    }

    // --- End to end ---
    std::unique_ptr<FakeService> m_service;
    // Built on a reference to m_service, so it must go before the service does.
    std::unique_ptr<FakeSyncLog> m_log;
    std::unique_ptr<SignedInStore> m_store;
    std::unique_ptr<FakeConnectivitySource> m_source;
    QString m_ws;

    // The order matters: service, signed-in profile, token and connectivity source are all in
    // place before start(), because with `online` set the first pass can begin as soon as the
    // debounce is over.
    void startEndToEnd(bool online)
    {
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_ws = m_service->addAccountant("0700000034", "secret1");
        m_store = std::make_unique<SignedInStore>(m_ws, "0700000034");
        m_log = std::make_unique<FakeSyncLog>(*m_service);
        PreferenceStore &prefs = PreferenceStore::instance();
        // The stored profile is decoded, changed and written back, so its other keys survive and
        // just these two are overwritten.
        QVariantMap profile = JsonCodec::decodeObject(prefs.string("accountant").toUtf8());
        profile.insert("status", "active");
        profile.insert("access_level", "full");
        prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
        prefs.setValue("userType", "accountant");
        ApiService::resetForTesting();
        WorkspaceSyncService::resetForTesting();
        SignedInStore::wait(ApiService::setToken(m_service->issueToken(m_ws)));

        m_source = std::make_unique<FakeConnectivitySource>(
            online ? QList<ConnectivityResult>{ConnectivityResult::Wifi}
                   : QList<ConnectivityResult>{ConnectivityResult::None});
        LocalFirstRepository::resetForTesting();
        LocalFirstRepository::setConnectivitySource(m_source.get());
        WorkspaceSyncCoordinator::resetForTesting();
        WorkspaceSyncCoordinator::instance().start();
        passDebounce();
    }
    void passDebounce()
    {
        // The first drain lets a queued connectivity change reach the stream, so that its debounce
        // is already waiting when the clock moves. Moving the clock first would leave that wait
        // pending. The last drain runs what the flag set off.
        drainEvents();
        m_store->clock().advance(ConnectivityStream::kDebounceMs);
        drainEvents();
    }
    // Waits (real time: the service answers over loopback) until no run is in flight, also
    // after the follow-up a finished run may queue for one turn of the event loop.
    void settleRuns()
    {
        // A real-time limit: the fake clocks do not move while the service answers.
        QDeadlineTimer deadline(30000);
        int quietTurns = 0;
        while (quietTurns < 5 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // A running pass sets the count back to 0, so only five idle turns in a row end the
            // loop. One idle turn could fall in the gap between a finished run and its follow-up.
            quietTurns = WorkspaceSyncCoordinator::instance().isRunning() ? 0 : quietTurns + 1;
        }
        QVERIFY(!WorkspaceSyncCoordinator::instance().isRunning());
    }
    // Keeps the order in which the service recorded the requests; the check for overlapping passes
    // relies on that.
    QList<RecordedRequest> syncRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_service->requests()) {
            if (r.path.startsWith("/api/sync/"))
                out.append(r);
        }
        return out;
    }
    // How often each operation id went out in a push body.
    QHash<QString, int> pushedOpIds() const
    {
        // A missing id starts at 0, so a value of 1 means pushed exactly once and 2 means the
        // operation went out again.
        QHash<QString, int> counts;
        for (const RecordedRequest &r : m_service->requestsTo("/api/sync/push")) {
            for (const QVariant &op : r.jsonObject().value("ops").toList())
                ++counts[op.toMap().value("op_id").toString()];
        }
        return counts;
    }
    Reply<StoredTransaction> createTransaction(const TransactionDraft &draft)
    {
        return SignedInStore::wait(LocalLedger::createTransaction(draft));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no state carries over
    // between rows. The coordinator is made but not started; a test can set up the runner first.
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        // A fresh runner also has a null clock, so the pointer has to be set again after this
        // assignment.
        m_runner = ScriptedRunner{};
        m_runner.clock = m_clock.get();
        m_signedIn = true;
        makeCoordinator();
    }
    void cleanup()
    {
        // A run still held open is let go first, so that its coroutine can finish instead of
        // staying suspended on a gate nobody will complete.
        m_runner.release();
        m_coordinator.reset();
        drainEvents();
        // The process-wide objects are reset while the source, store and service they may use
        // still exist; those are freed afterwards.
        WorkspaceSyncCoordinator::resetForTesting();
        LocalFirstRepository::resetForTesting();
        // The repository was given a raw pointer, so it is cleared before the source is freed.
        LocalFirstRepository::setConnectivitySource(nullptr);
        m_source.reset();
        WorkspaceSyncService::resetForTesting();
        ApiService::resetForTesting();
        m_log.reset();
        m_store.reset();
        m_service.reset();
        // The global clock pointer is cleared before its object is destroyed.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void nothingRunsBeforeStartAndTheFirstOnlineFlagStartsARun()
    {
        // Without start() the request finishes at once and makes no attempt, so a caller that
        // awaits it does not hang.
        auto early = request();
        QVERIFY(early->done);
        QVERIFY(m_runner.calls.isEmpty());

        m_coordinator->start();
        m_coordinator->start(); // a second start subscribes nothing more
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 1);
        QVERIFY(!m_coordinator->isRunning());
    }

    void onlyAnOfflineToOnlineChangeStartsARun()
    {
        m_coordinator->start();
        setOnline(true);
        setOnline(true);
        m_stream->feed(true); // repeated flags, as a stream that does not drop them would give
        m_clock->advance(ConnectivityStream::kDebounceMs);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 1);

        // Going offline starts nothing itself, but it arms the next online flag: the count stays
        // at 1 here and becomes 2 below.
        setOnline(false);
        QCOMPARE(m_runner.calls.size(), 1);
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 2);
    }

    void failuresAreRetriedAfterOneTwoAndFourSeconds_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QList<qint64>>("offsets");
        // Offsets count from the first call, so waits of 1, 2 and 4 s add up to 1000, 3000 and
        // 7000. Three and four failures share the same offsets, because the fourth attempt is the
        // last one whether it succeeds or not.
        QTest::newRow("three failures, then success") << 3 << QList<qint64>{0, 1000, 3000, 7000};
        QTest::newRow("four failures: no fifth attempt") << 4 << QList<qint64>{0, 1000, 3000, 7000};
        QTest::newRow("one failure, then success") << 1 << QList<qint64>{0, 1000};
    }
    void failuresAreRetriedAfterOneTwoAndFourSeconds()
    {
        QFETCH(int, failures);
        QFETCH(QList<qint64>, offsets);
        m_runner.failures = failures;
        m_coordinator->start();
        // The first attempt already runs in here, at offset 0, which is why the loop begins with
        // index 1.
        setOnline(true);
        // Just short of each due retry nothing happens; at the due time the attempt runs.
        for (int i = 1; i < offsets.size(); ++i) {
            // For i = 2 this advances 3000 - 1000 - 1 = 1999 ms and the count must still be 2; one
            // more millisecond brings it to 3.
            m_clock->advance(offsets[i] - offsets[i - 1] - 1);
            drainEvents();
            QCOMPARE(m_runner.calls.size(), i);
            m_clock->advance(1);
            drainEvents();
            QCOMPARE(m_runner.calls.size(), i + 1);
        }
        // A further minute shows that the schedule has ended, and the empty clock shows that no
        // wait was left behind.
        m_clock->advance(60000);
        drainEvents();
        QCOMPARE(callOffsets(), offsets);
        QVERIFY(!m_coordinator->isRunning());
        QCOMPARE(m_clock->pendingCount(), 0);
    }

    void aLaterRequestAfterFourFailuresStartsWithOneSecondAgain()
    {
        m_runner.failures = 4;
        m_coordinator->start();
        setOnline(true);
        // Covers the three waits together: 1000 + 2000 + 4000 ms.
        m_clock->advance(7000);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 4);
        QVERIFY(!m_coordinator->isRunning());
        QCOMPARE(m_clock->pendingCount(), 0); // no fifth attempt waits anywhere

        m_runner.failures = 5; // the next attempt fails once more
        // The new request makes its attempt at once. That fifth call fails, and the 999 + 1 ms
        // below show that the backoff starts over instead of going on from 4 s.
        auto again = request();
        QCOMPARE(m_runner.calls.size(), 5);
        m_clock->advance(999);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 5);
        m_clock->advance(1);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 6);
        QVERIFY(again->done);
    }

    void requestsDuringARunJoinItAndItLoopsOnceMore()
    {
        // Stays true for the whole test, so the second round is held as well and needs its own
        // release.
        m_runner.hold = true;
        m_coordinator->start();
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 1);
        QVERIFY(m_coordinator->isRunning());

        auto first = request();
        auto second = request();
        QVERIFY(!first->done);
        QVERIFY(!second->done);
        QCOMPARE(m_runner.calls.size(), 1); // no second, concurrent drain

        m_runner.release();
        drainEvents();
        // Both requests are served by one more round of the same run.
        QCOMPARE(m_runner.calls.size(), 2);
        // A request that arrives during a round is not answered by that round, which may have
        // missed the data it is about. It is done only when the round started after it has ended.
        QVERIFY(!first->done);
        m_runner.release();
        drainEvents();
        QVERIFY(first->done);
        QVERIFY(second->done);
        QCOMPARE(m_runner.calls.size(), 2);
        QVERIFY(!m_coordinator->isRunning());
    }

    void signOutDuringARetryWaitEndsTheRunAndQueuesNothing()
    {
        m_runner.failures = 10;
        m_coordinator->start();
        setOnline(true);
        m_clock->advance(1000);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 2); // now waiting 2 s
        // Watched directly instead of through the helper, so no events run between the request and
        // the sign-out. The local name hides the helper, hence `this->request()` further down.
        auto request = watchTask(m_coordinator->requestSync());
        m_coordinator->notifyLoggedOut();
        m_clock->advance(2000);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 2);
        QVERIFY(!m_coordinator->isRunning());
        // The joined request completes although no attempt served it; ending the run must not
        // leave its waiters suspended.
        QVERIFY(request->done);
        m_clock->advance(60000);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 2);

        // Going offline and online again while signed out starts nothing either.
        setOnline(false);
        // m_signedIn is still true, so it is the coordinator's own memory of notifyLoggedOut()
        // that blocks the run, not the sign-in check. Only notifyAuthenticated() lifts it below.
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 2);
        QVERIFY(this->request()->done);
        QCOMPARE(m_runner.calls.size(), 2);

        // A new sign-in runs at once.
        m_runner.failures = 0;
        auto signedIn = watchTask(m_coordinator->notifyAuthenticated());
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 3);
        QVERIFY(signedIn->done);
    }

    void noAttemptWithoutASignedInAccountant()
    {
        // Here the check itself says no: both the online flag and an explicit request end without
        // reaching the runner.
        m_signedIn = false;
        m_coordinator->start();
        setOnline(true);
        auto answer = request();
        QVERIFY(answer->done);
        QVERIFY(m_runner.calls.isEmpty());
        QVERIFY(!m_coordinator->isRunning());
    }

    void productionSignInCheckNeedsAnAccountantWithAToken_data()
    {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("attempts");
        QTest::newRow("accountant with token") << "accountant" << "t-1" << true;
        QTest::newRow("client") << "client" << "t-1" << false;
        QTest::newRow("accountant, empty token") << "accountant" << "" << false;
        QTest::newRow("accountant, no token") << "accountant" << QString() << false;
        QTest::newRow("nobody") << QString() << "t-1" << false;
    }
    void productionSignInCheckNeedsAnAccountantWithAToken()
    {
        QFETCH(QString, userType);
        QFETCH(QString, token);
        QFETCH(bool, attempts);
        TestDatabase database; // app dirs and an in-memory secure store for the token
        PreferenceStore prefs(database.dirs().root() + "/prefs.ini");
        PreferenceStore::setInstance(&prefs);
        ApiService::resetForTesting();
        // A null column means the setter is not called at all, so "never stored" is tested apart
        // from a stored value.
        if (!userType.isNull())
            prefs.setValue("userType", userType);
        if (!token.isNull())
            SignedInStore::wait(ApiService::setToken(token));
        ApiService::resetForTesting(); // read from the secure store as after a restart

        // Only the connectivity and the sync runner are replaced; the sign-in check stays the
        // production one and is what this test measures through the runner's call count.
        WorkspaceSyncCoordinator::Collaborators c = WorkspaceSyncCoordinator::Collaborators::production();
        c.connectivity = [this](QObject *parent) {
            m_stream = new ConnectivityStream(parent);
            return m_stream.data();
        };
        c.syncRunner = [this] { return m_runner.run(); };
        m_coordinator = std::make_unique<WorkspaceSyncCoordinator>(std::move(c));
        m_coordinator->start();
        m_stream->feed(true);
        m_clock->advance(ConnectivityStream::kDebounceMs);
        // Bounded in real time, because the production check replaces the scripted one that
        // answers straight away.
        QDeadlineTimer deadline(5000);
        while (m_coordinator->isRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCOMPARE(m_runner.calls.size(), attempts ? 1 : 0);
        // The coordinator goes before the preferences its check reads, and the global pointer is
        // cleared before the local `prefs` leaves scope.
        m_coordinator.reset();
        PreferenceStore::setInstance(nullptr);
    }

    void disposedCoordinatorNeverRunsAgain()
    {
        m_coordinator->start();
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 1);
        m_coordinator->dispose();
        // Disposing twice has to be harmless.
        m_coordinator->dispose();
        auto answer = request();
        QVERIFY(answer->done);
        auto signedIn = watchTask(m_coordinator->notifyAuthenticated());
        drainEvents();
        QVERIFY(signedIn->done);
        QCOMPARE(m_runner.calls.size(), 1);
        // The subscription is gone: further flags change nothing.
        drainEvents();
        // The QPointer is null once the stream is destroyed. It stays null after the start()
        // below, since the factory, which would set it again, is not called.
        QVERIFY(!m_stream);
        m_coordinator->start();
        QVERIFY(!m_stream);
        QCOMPARE(m_runner.calls.size(), 1);
    }

    // A committed write asks through the ledger's request: the coordinator that exists runs the
    // pass, a replacement that came before its predecessor was gone keeps answering, and once no
    // coordinator exists a request is dropped.
    void ledgerRequestsReachTheLivingCoordinator()
    {
        m_coordinator->start();
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 1);
        LedgerSyncRequest::request();
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 2);

        auto previous = std::move(m_coordinator);
        // The replacement is built while its predecessor still lives, so the old one's destruction
        // must not unregister the new one.
        makeCoordinator();
        previous.reset();
        m_coordinator->start();
        setOnline(true);
        QCOMPARE(m_runner.calls.size(), 3);
        LedgerSyncRequest::request();
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 4);

        m_coordinator.reset();
        LedgerSyncRequest::request();
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 4);
    }

    void disposingDuringARetryWaitStopsTheRun()
    {
        m_runner.failures = 10;
        m_coordinator->start();
        setOnline(true);
        // The first attempt has failed and the run is in its 1 s wait. The clock then moves far
        // past it, so the wait does end, yet no second attempt follows.
        m_coordinator->dispose();
        m_clock->advance(60000);
        drainEvents();
        QCOMPARE(m_runner.calls.size(), 1);
        QVERIFY(!m_coordinator->isRunning());
    }

    // --- End to end through the API client and the test service ---

    void aTransactionRecordedOfflineIsPushedOnceWhenOnlineAgain()
    {
        startEndToEnd(false);
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        const Reply<StoredTransaction> answer = createTransaction(deposit(ahmad, 500));
        QVERIFY(answer.value);
        settleRuns();
        QVERIFY(syncRequests().isEmpty());
        // Two operations wait in the outbox: one for the client and one for the transaction.
        QCOMPARE(SyncTestDevice::outboxStates(*m_store->database().open(), m_ws).size(), 2);

        m_source->goOnline();
        passDebounce();
        settleRuns();
        const QMap<QString, QString> states =
            SyncTestDevice::outboxStates(*m_store->database().open(), m_ws);
        QCOMPARE(states.size(), 2);
        for (const QString &state : states)
            QCOMPARE(state, QString("acked"));
        const QHash<QString, int> pushed = pushedOpIds();
        QCOMPARE(pushed.size(), 2);
        for (auto it = pushed.cbegin(); it != pushed.cend(); ++it)
            QCOMPARE(it.value(), 1);
        QCOMPARE(m_log->entries(m_ws).size(), 2);

        // Another offline spell and return pushes nothing again.
        m_source->goOffline();
        passDebounce();
        m_source->goOnline();
        passDebounce();
        settleRuns();
        // The counts cover the whole test, since the recorded requests were not cleared. A second
        // push of either operation would show up as 2.
        for (const int times : pushedOpIds())
            QCOMPARE(times, 1);
        QCOMPARE(m_log->entries(m_ws).size(), 2);

        // A second device sees the write after its own pass.
        SyncTestDevice b("b", m_ws, m_service->issueToken(m_ws));
        b.sync();
        // Compares the whole ledger of both devices; the query below then makes sure that the new
        // transaction is really in it, exactly once.
        QCOMPARE(b.ledgerPicture(),
                 SyncTestDevice::ledgerPicture(*m_store->database().open(), m_ws));
        QCOMPARE(b.query("SELECT sender_amount FROM \"transaction\" WHERE tx_id = ?;",
                         {answer.value->id})
                     .size(),
                 1);
    }

    void twoQuickWritesShareOneDrain()
    {
        startEndToEnd(true);
        settleRuns();
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        // Pushes the client's operation beforehand. With the requests cleared below, the later
        // counts hold just the two transactions.
        SignedInStore::wait(WorkspaceSyncCoordinator::instance().requestSync());
        settleRuns();
        QCOMPARE(pushedOpIds().size(), 1);
        m_service->clearRequests();

        // Both writes land before the first pass can answer.
        auto first = watchTask(LocalLedger::createTransaction(deposit(ahmad, 100)));
        auto second = watchTask(LocalLedger::createTransaction(deposit(ahmad, 200)));
        settle(first, 30000);
        settle(second, 30000);
        QVERIFY(first->get().value);
        QVERIFY(second->get().value);
        settleRuns();

        // Passes never overlap: every push is followed by its own pull before the next push.
        QStringList sequence;
        for (const RecordedRequest &r : syncRequests())
            sequence << r.path.section('/', -1);
        QVERIFY2(!sequence.isEmpty(), "no pass ran");
        QCOMPARE(sequence.first(), QString("push"));
        // push,pull,push,pull passes; push,push,pull fails, as a second pass would then have begun
        // before the first one pulled.
        for (int i = 1; i < sequence.size(); ++i)
            QVERIFY2(!(sequence[i] == "push" && sequence[i - 1] == "push"),
                     qPrintable(sequence.join(',')));
        for (const int times : pushedOpIds())
            QCOMPARE(times, 1);
        QCOMPARE(pushedOpIds().size(), 2);
        for (const QString &state : SyncTestDevice::outboxStates(*m_store->database().open(), m_ws))
            QCOMPARE(state, QString("acked"));
    }

    void noPassStartsAfterSignOut()
    {
        startEndToEnd(false);
        const QString ahmad = m_store->addClient("Ahmad", "0700000001");
        WorkspaceSyncCoordinator::instance().notifyLoggedOut();
        // Writes made meanwhile by the store and a sync request: nothing goes out, not even
        // when the device comes online.
        SignedInStore::wait(OfflineStore::createTransaction(deposit(ahmad, 100).toStoreForm()));
        auto request = watchTask(WorkspaceSyncCoordinator::instance().requestSync());
        m_source->goOnline();
        passDebounce();
        settleRuns();
        QVERIFY(request->done);
        QVERIFY(syncRequests().isEmpty());

        // Signing in again pushes what waited.
        SignedInStore::wait(WorkspaceSyncCoordinator::instance().notifyAuthenticated());
        settleRuns();
        // The client and the transaction, both recorded before the new sign-in.
        QCOMPARE(pushedOpIds().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceSyncCoordinator)
#include "tst_workspace_sync_coordinator.moc"
