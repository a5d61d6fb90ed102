/*
 * Drives ClientArchiveState with service calls that stay open until the test answers them, so the
 * order of answers is under the test's control. Gates supplies the state's sources; each call adds
 * a line to a shared log and a gate to a list, and the test then sets a value or an error on that
 * gate. A test starts an action, lets events run, answers the next gate, and finally compares the
 * log, the outcome and the state. A gate exists only after its call was made, so answers must
 * follow the order of the calls.
 */
#include "providers/client_archive_state.h"
#include "support/task_watch.h"
#include "sync/workspace_sync_exception.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a successful list answer in the service's shape, with both lists nested under "data".
QVariantMap archive(const QVariantList &periods, const QVariantList &closed)
{
    return {{"success", true}, {"data", QVariantMap{{"archived_periods", periods}, {"closed_clients", closed}}}};
}

// Service calls that answer only when the test says so, one gate per call, in call order;
// "log" keeps the order of calls and tells.
struct Gates
{
    // The index is the call number: lists[1] belongs to the second load. Reading an index before
    // that call was made is out of range, hence the isEmpty checks in the tests below.
    QList<AsyncCompletion<QVariantMap>> lists;
    QList<AsyncCompletion<QVariantMap>> preflights;
    QList<AsyncCompletion<QVariantMap>> mutations;
    QList<AsyncCompletion<Reply<QString>>> grants;
    QList<AsyncCompletion<Reply<Done>>> purges;
    QList<AsyncCompletion<void>> replays;
    QStringList log;

    // QCoro tasks start running at once, so the gate is already in the list when the call returns;
    // only the wait for its answer is suspended.
    template <typename T> static QCoro::Task<T> next(QList<AsyncCompletion<T>> &gates)
    {
        gates.emplaceBack();
        // The gate is copied out of the list because a later call may grow the list and move its
        // elements, which would leave a reference dangling during the wait. The copy and the
        // list's element share one completion, so an answer set through the list wakes this
        // coroutine.
        const auto gate = gates.last();
        co_return co_await gate;
    }

    // The callbacks capture this Gates object by pointer, so it must outlive the state. The tests
    // declare gates before the state for that reason.
    ClientArchiveState::Sources sources()
    {
        ClientArchiveService::Collaborators c;
        // These collaborators finish at once and log nothing, so the sync around a change adds
        // neither a gate nor a line to the expected logs.
        c.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
        c.assertSettled = [](QString) -> QCoro::Task<void> { co_return; };
        c.requestSyncPass = [] {};
        c.archive = [this]() {
            log << "list";
            return next(lists);
        };
        c.preflight = [this](QString id) {
            log << "preflight " + id;
            return next(preflights);
        };
        c.mutate = [this](QString id, QString action, QString, qlonglong revision, QString period,
                          QString) {
            // The revision is logged to show which one was sent. A client restore has no period,
            // which leaves two blanks in "restore c1  @4".
            log << QStringLiteral("%1 %2 %3 @%4").arg(action, id, period).arg(revision);
            return next(mutations);
        };
        ClientArchiveState::Sources s;
        s.service = ClientArchiveService(c);
        s.createPurgeGrant = [this](QString id, QString name, qlonglong revision, QString password,
                                    QString code) {
            // Password and code go into the log so that the tests can show they arrive exactly as
            // typed.
            log << QStringLiteral("grant %1 %2 @%3 %4 %5").arg(id, name).arg(revision).arg(password, code);
            return next(grants);
        };
        s.purge = [this](QString id, QString, qlonglong revision, QString grant) {
            log << QStringLiteral("purge %1 @%2 %3").arg(id).arg(revision).arg(grant);
            return next(purges);
        };
        s.replaySync = [this]() -> QCoro::Task<void> {
            log << "replay";
            replays.emplaceBack();
            // A local copy in the coroutine's frame, as in next(): nothing after the wait reads
            // the list or the captured pointer.
            const auto gate = replays.last();
            co_await gate;
        };
        return s;
    }

    // Records each outcome told to the page in the same log as the calls, which lets a test check
    // that the telling comes before the reload. A missing message is written as "-".
    PageTell tell()
    {
        return [this](const PageOutcome &o) {
            log << (o.ok ? QStringLiteral("told ok") : "told " + o.code + ":" + o.message.value_or("-"));
        };
    }

    static void settleEvents()
    {
        // One answer can resume a chain of coroutines, each needing another pass of the event
        // loop. The fixed number of passes also lets a test go on when nothing is expected to
        // happen.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
};

// The revision is text here, as an answer may carry it, and must be read as the number 4. kClosed
// is built from this row, so the row has to stay above it: globals in one file are initialised
// from top to bottom.
const QVariantMap kClosedRow{{"client_id", "c1"}, {"full_name", "Ahmad"}, {"lifecycle_rev", "4"}};
const ClosedClient kClosed = ClosedClient::fromJson(kClosedRow);

} // namespace

class tst_ClientArchiveState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReadsBothLists()
    {
        Gates gates;
        ClientArchiveState state(gates.sources());
        QSignalSpy changed(&state, &ClientArchiveState::changed);
        auto load = watchTask(state.load());
        // Loading is flagged and announced once before any answer exists, so a page can show its
        // progress right away.
        QVERIFY(state.isLoading());
        QCOMPARE(changed.count(), 1);
        // The second entry is no map and is skipped, so one period remains and the load still
        // succeeds.
        gates.lists[0].setValue(archive({QVariantMap{{"period_id", "p1"}}, "not a map"}, {kClosedRow}));
        settle(load);
        QVERIFY(!state.isLoading());
        QCOMPARE(state.archivedPeriods().size(), 1);
        QCOMPARE(state.archivedPeriods()[0].periodId, QStringLiteral("p1"));
        QCOMPARE(state.closedClients(), QList<ClosedClient>{kClosed});
        QCOMPARE(state.closedClients()[0].lifecycleRevision, 4);
        QVERIFY(!state.failure());

        // A failed reload keeps the lists and its failure as thrown.
        auto again = watchTask(state.load());
        // The second load opened the second gate. Its refusal must leave the lists of the first
        // load in place.
        gates.lists[1].setValue(QVariantMap{{"success", false}, {"message", "offline"}});
        settle(again);
        QVERIFY(state.failure());
        QCOMPARE(state.closedClients().size(), 1);
        // The stored failure is rethrown to check its type as well as its message: any other type
        // would leave the try block uncaught and fail the test.
        try {
            std::rethrow_exception(state.failure());
        } catch (const ClientArchiveException &e) {
            QCOMPARE(e.message(), QStringLiteral("offline"));
        }
    }

    void supersededLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    // The older answer holds two closed clients and the newer one, so the size of the list tells
    // which answer was kept.
    void supersededLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        ClientArchiveState state(gates.sources());
        auto first = watchTask(state.load());
        auto second = watchTask(state.load());
        const QVariantMap older = archive({}, {kClosedRow, kClosedRow});
        const QVariantMap newer = archive({}, {kClosedRow});
        if (olderAnswersLast) {
            gates.lists[1].setValue(newer);
            Gates::settleEvents();
            gates.lists[0].setValue(older);
        } else {
            gates.lists[0].setValue(older);
            Gates::settleEvents();
            // The older answer has arrived but its load was replaced, so it must not end the
            // loading that the newer call began.
            QVERIFY(state.isLoading());
            gates.lists[1].setValue(newer);
        }
        // The replaced load has to finish too; dropping its answer must not leave its task
        // hanging.
        settle(first);
        settle(second);
        QCOMPARE(state.closedClients().size(), 1);
        QVERIFY(!state.isLoading());
    }

    void restoring_data()
    {
        QTest::addColumn<bool>("period");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QStringList>("log");
        const QVariantMap accepted{{"success", true}, {"data", QVariantMap()}};
        // An archived period has no revision of its own to send, so a preflight is asked first and
        // its 7 goes into the change. A closed client carries its revision, 4, and skips that
        // step.
        QTest::newRow("period at the preflight's revision")
            << true << accepted
            << QStringList{"preflight c1", "restore-period c1 p1 @7", "told ok", "list"};
        QTest::newRow("account at its own revision")
            << false << accepted << QStringList{"restore c1  @4", "told ok", "list"};
        // A refusal is told with the code "failed" and no message, and the lists are not loaded
        // again. The reason travels in the outcome's failure instead.
        QTest::newRow("account refused")
            << false << QVariantMap{{"success", false}, {"message", "Stale"}}
            << QStringList{"restore c1  @4", "told failed:-"};
    }
    void restoring()
    {
        QFETCH(bool, period);
        QFETCH(QVariantMap, answer);
        QFETCH(QStringList, log);
        Gates gates;
        ClientArchiveState state(gates.sources());
        std::shared_ptr<TaskWatch<ClientArchiveOutcome>> act;
        if (period) {
            act = watchTask(state.restorePeriod(
                ArchivedPeriod::fromJson({{"client_id", "c1"}, {"period_id", "p1"}}), gates.tell()));
            // Lets the call reach its gate before that gate is answered; the same holds for the
            // mutation below.
            Gates::settleEvents();
            gates.preflights[0].setValue(QVariantMap{{"success", true}, {"data", QVariantMap{{"lifecycle_revision", "7"}}}});
        } else {
            act = watchTask(state.restoreClient(kClosed, gates.tell()));
        }
        Gates::settleEvents();
        gates.mutations[0].setValue(answer);
        Gates::settleEvents();
        // Only an accepted change reloads the lists, so the refused row has no gate to answer
        // here.
        if (!gates.lists.isEmpty())
            gates.lists[0].setValue(archive({}, {}));
        settle(act);
        QCOMPARE(gates.log, log);
        QCOMPARE(act->get().ok, answer.value("success").toBool());
        // A failure is present exactly when the answer was a refusal.
        QCOMPARE(bool(act->get().failure), !answer.value("success").toBool());
    }

    // The identity proof goes as typed; no deletion without a grant; a sync failure after the
    // deletion leaves it done.
    void purging_data()
    {
        QTest::addColumn<QVariantMap>("grant");
        QTest::addColumn<QVariantMap>("purged");
        QTest::addColumn<bool>("replayFails");
        QTest::addColumn<QStringList>("log");
        const QVariantMap granted{{"success", true}, {"data", QVariantMap{{"purge_grant", "g-1"}}}};
        // Every row starts with this line: id, name, revision, password and code, with none of
        // them altered on the way.
        const QString asked = "grant c1 Ahmad @4 pw 123456";
        QTest::newRow("deleted") << granted << QVariantMap{{"success", true}} << false
                                 << QStringList{asked, "purge c1 @4 g-1", "replay", "told ok", "list"};
        // The log equals that of the plain deletion: the failed replay changes neither what is
        // told nor the reload.
        QTest::newRow("deleted, sync fails") << granted << QVariantMap{{"success", true}} << true
                                             << QStringList{asked, "purge c1 @4 g-1", "replay", "told ok", "list"};
        QTest::newRow("proof refused")
            << QVariantMap{{"success", false}, {"message", "Wrong code"}} << QVariantMap() << false
            << QStringList{asked, "told grant_refused:Wrong code"};
        // A grant made of blanks counts as none although the answer claims success. The purge is
        // then never called, and a code of its own tells this case from a refused proof.
        QTest::newRow("success without a grant")
            << QVariantMap{{"success", true}, {"data", QVariantMap{{"purge_grant", "  "}}}} << QVariantMap()
            << false << QStringList{asked, "told no_grant:-"};
        QTest::newRow("deletion refused") << granted << QVariantMap{{"success", false}} << false
                                          << QStringList{asked, "purge c1 @4 g-1", "told purge_refused:-"};
    }
    void purging()
    {
        QFETCH(QVariantMap, grant);
        QFETCH(QVariantMap, purged);
        QFETCH(bool, replayFails);
        QFETCH(QStringList, log);
        Gates gates;
        ClientArchiveState state(gates.sources());
        auto act = watchTask(state.purge(kClosed, "pw", "123456", "Ahmad", gates.tell()));
        // The raw map goes through the state's own reader, so the rows also test how an answer is
        // judged. No event pass is needed before this: purge() reaches the grant call without
        // suspending.
        gates.grants[0].setValue(ClientArchiveState::readGrant(grant));
        Gates::settleEvents();
        // The rows without a valid grant stop before this call, so there may be no gate.
        if (!gates.purges.isEmpty()) {
            gates.purges[0].setValue(ClientArchiveState::readPurge(purged));
            Gates::settleEvents();
        }
        if (!gates.replays.isEmpty()) {
            if (replayFails)
                gates.replays[0].setError(std::make_exception_ptr(
                    WorkspaceSyncException("PUSH", 503, QString("UNAVAILABLE"))));
            else
                gates.replays[0].setValue();
            Gates::settleEvents();
        }
        if (!gates.lists.isEmpty())
            gates.lists[0].setValue(archive({}, {}));
        settle(act);
        QCOMPARE(gates.log, log);
        // The replay's error is kept in a field of its own, which lets the caller see it while the
        // deletion still counts as done.
        QCOMPARE(bool(act->get().replayFailure), replayFails);
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "load";
        QTest::newRow("restore account") << "restore";
        QTest::newRow("purge") << "purge";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        // The state lives on the heap so that the test can destroy it in the middle of a call. The
        // gates stay on the stack and outlive it.
        auto *state = new ClientArchiveState(gates.sources());
        int changes = 0;
        connect(state, &ClientArchiveState::changed, this, [&changes] { ++changes; });
        if (action == "load") {
            auto load = watchTask(state->load());
            // Starting a load already emits changed, so the count is taken after the start and
            // must not grow once the state is deleted.
            const int before = changes;
            delete state;
            gates.lists[0].setValue(archive({}, {kClosedRow}));
            settle(load);
            QCOMPARE(changes, before);
            return;
        }
        std::shared_ptr<TaskWatch<ClientArchiveOutcome>> act;
        if (action == "restore") {
            act = watchTask(state->restoreClient(kClosed, gates.tell()));
            Gates::settleEvents();
            // The call is waiting at its gate when the state goes; the success set next resumes a
            // coroutine whose owner no longer exists, and it must touch neither signals nor
            // sources.
            delete state;
            gates.mutations[0].setValue(QVariantMap{{"success", true}, {"data", QVariantMap()}});
        } else {
            act = watchTask(state->purge(kClosed, "pw", "1", "Ahmad", gates.tell()));
            delete state;
            gates.grants[0].setValue(Reply<QString>::refused(std::nullopt));
        }
        settle(act);
        // The task still ends with an outcome, under a code of its own, so a waiting caller is not
        // left hanging. No change was signalled and no reload was asked for.
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, 0);
        QVERIFY(gates.lists.isEmpty());
        // The calls made before the deletion may stay in the log; only a telling would reach a
        // page that is gone.
        for (const QString &line : gates.log)
            QVERIFY(!line.startsWith("told"));
    }
};

QTEST_GUILESS_MAIN(tst_ClientArchiveState)
#include "tst_client_archive_state.moc"
