/*
 * Checks how DeviceManagementState loads and changes devices while the tests decide when, and in
 * what order, the service answers. Gates hands the state five source functions, and a call to one
 * of them appends a gate that stays shut until the test sets a value or an error on it. A test
 * therefore starts a task first, may look at the state in mid-wait, opens the gate, lets events
 * run and then compares rows, slot count, signals or outcome. Opening a gate before the state has
 * made the matching call would index past the end of its list.
 */
#include "providers/device_management_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

// QTest::addColumn and QFETCH carry values as QVariant, so these types are registered as
// metatypes, at global scope and ahead of the data tables that use them.
Q_DECLARE_METATYPE(Reply<Done>)
Q_DECLARE_METATYPE(std::optional<qlonglong>)

namespace {

// An unapproved row still gets an approval time, so a test that needs a row without one has to
// clear approvedAt itself, as loadReadsDevicesAndSlots does.
Device deviceRow(const QString &id, const QString &deviceId, bool approved)
{
    Device d;
    d.id = id;
    d.deviceId = deviceId;
    d.deviceName = QStringLiteral("Desk %1").arg(id);
    d.isPending = !approved;
    d.approvedAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    return d;
}

// Either count may be nullopt, for an answer that leaves it out; the freeSlots table uses this to
// see what the state falls back on.
Reply<DeviceList> listAnswer(const QList<Device> &rows, std::optional<qlonglong> approved,
                             std::optional<qlonglong> maximum)
{
    return Reply<DeviceList>::agreed(DeviceList{rows, approved, maximum});
}

Reply<Done> accepted()
{
    return Reply<Done>::agreed(Done{});
}

// Service calls that answer only when the test says so, one gate per call, in call order.
struct Gates
{
    // Index 0 is the gate of the first call and index 1 that of the second, so two overlapping
    // loads can be answered in reverse.
    QList<AsyncCompletion<Reply<DeviceList>>> lists;
    QList<AsyncCompletion<QString>> identities;
    QList<AsyncCompletion<Reply<Done>>> approvals;
    QList<AsyncCompletion<Reply<Done>>> removals;
    QList<AsyncCompletion<Reply<Done>>> renames;
    QStringList renamed; // "id=name" as sent
    // Counted apart from the list index, because a list answer need not lead to an identity call,
    // as when the state was deleted in the meantime.
    qsizetype answeredIdentities = 0;

    // The functions capture this, so a Gates object has to outlive the state that uses them; the
    // tests declare it first, which makes it the last to be destroyed. The order of the
    // initializers matters: list, identity, approve, remove, rename.
    DeviceManagementState::Sources sources()
    {
        return {[this]() -> QCoro::Task<Reply<DeviceList>> {
                    lists.emplaceBack();
                    // The gate is copied into the coroutine frame before the wait. A later call
                    // may grow the list and move its elements, which would break a reference, and
                    // deleting the state may take this lambda and its captured this along. After
                    // co_await only the local copy is touched; it shares its result with the
                    // element the test sets.
                    const auto gate = lists.last();
                    co_return co_await gate;
                },
                [this]() -> QCoro::Task<QString> {
                    identities.emplaceBack();
                    const auto gate = identities.last();
                    co_return co_await gate;
                },
                [this](QString) -> QCoro::Task<Reply<Done>> {
                    approvals.emplaceBack();
                    const auto gate = approvals.last();
                    co_return co_await gate;
                },
                [this](QString) -> QCoro::Task<Reply<Done>> {
                    removals.emplaceBack();
                    const auto gate = removals.last();
                    co_return co_await gate;
                },
                [this](QString id, QString name) -> QCoro::Task<Reply<Done>> {
                    // Noted before the wait, so a test can check what was sent while the answer is
                    // still outstanding.
                    renamed << id + QLatin1Char('=') + name;
                    renames.emplaceBack();
                    const auto gate = renames.last();
                    co_return co_await gate;
                }};
    }

    // Answers a list call and then the identity call that follows it. The settle() in between lets
    // the state resume and ask; without it the identity gate would not exist yet. The size check
    // covers answers that lead to no identity call. Events are not run after the second answer, so
    // the caller settles again before looking at the result.
    void answerList(int index, const Reply<DeviceList> &answer, const QString &thisDevice = "dev-1")
    {
        lists[index].setValue(answer);
        settle();
        // The identity is asked for once the list has answered: its gate is the newest.
        if (identities.size() > answeredIdentities)
            identities[answeredIdentities++].setValue(thisDevice);
    }

    static void settle()
    {
        // A coroutine resumed in one pass can post the event that resumes the next, so several
        // passes are made. The number is fixed, so this returns even when a task stays waiting on
        // a shut gate.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// QtTest runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row with its own Gates and state, so gate indexes start at 0
// again.
class tst_DeviceManagementState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReadsDevicesAndSlots()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        Gates gates;
        DeviceManagementState state(gates.sources());
        QSignalSpy changed(&state, &DeviceManagementState::changed);
        auto load = watchTask(state.load());
        // The list gate is still shut here: the load has marked itself as fetching and signalled
        // once. The second signal, counted further down, comes with the finished result.
        QVERIFY(state.isFetching());
        QCOMPARE(changed.count(), 1);
        Device untimed = deviceRow("r3", "dev-3", false);
        untimed.approvedAt = QDateTime();
        // Five rows go in and three come out: the row with an empty deviceId and the one with an
        // empty id are dropped. r1 carries dev-1, the identity answerList gives by default, so it
        // becomes the current device.
        gates.answerList(
            0, listAnswer({deviceRow("r1", "dev-1", true), deviceRow("r2", "dev-2", false),
                           deviceRow("broken", "", true), deviceRow("", "dev-4", true), untimed},
                          1, 3));
        settle(load);
        QVERIFY(!state.isFetching());
        QVERIFY(state.fetchFailure().isEmpty());
        QCOMPARE(state.devices().size(), 3);
        QVERIFY(state.devices().at(0).isCurrentDevice);
        QVERIFY(!state.devices().at(1).isCurrentDevice);
        QVERIFY(state.devices().at(1).isPending);
        // A row without a readable time shows the moment it was listed.
        QCOMPARE(state.devices().at(2).approvedAt, clock.nowUtc());
        // Maximum 3 less 1 approved gives 2.
        QCOMPARE(state.availableSlots(), 2);
        QCOMPARE(state.shownGeneration(), 1);
        QCOMPARE(changed.count(), 2);

        // A failed reload keeps the rows of the last success and says why.
        auto again = watchTask(state.load());
        gates.answerList(1, Reply<DeviceList>::refused(QStringLiteral("Session expired")));
        settle(again);
        QCOMPARE(state.fetchFailure(), QStringLiteral("Session expired"));
        QCOMPARE(state.devices().size(), 3);
        // Still 1 although a second load has run: the number moves with the rows on show, not with
        // the attempts.
        QCOMPARE(state.shownGeneration(), 1);
        // The clock is a local of this test, so the global pointer to it is cleared before it goes
        // out of scope.
        Clock::setInstance(nullptr);
    }

    void freeSlots_data()
    {
        // Free slots are maximum minus approved, held between 0 and maximum. Maximum 3 and
        // approved 5 would give -2 and becomes 0; maximum 3 and approved -2 would give 5 and is
        // cut to 3. Without either count the result is 0. When just the approved count is absent,
        // approved rows are counted instead: of the three listed, one is pending and one has no
        // id, so 3 - 1 = 2.
        QTest::addColumn<QList<Device>>("rows");
        QTest::addColumn<std::optional<qlonglong>>("approved");
        QTest::addColumn<std::optional<qlonglong>>("maximum");
        QTest::addColumn<int>("freeSlotCount");
        const QList<Device> oneApproved{deviceRow("1", "a", true)};
        const std::optional<qlonglong> none;
        QTest::newRow("no counts") << oneApproved << none << none << 0;
        QTest::newRow("3 and 1") << QList<Device>{} << std::optional<qlonglong>(1)
                                 << std::optional<qlonglong>(3) << 2;
        QTest::newRow("3 and 5") << QList<Device>{} << std::optional<qlonglong>(5)
                                 << std::optional<qlonglong>(3) << 0;
        QTest::newRow("negative maximum")
            << QList<Device>{} << std::optional<qlonglong>(0) << std::optional<qlonglong>(-1) << 0;
        QTest::newRow("negative approved capped at maximum")
            << QList<Device>{} << std::optional<qlonglong>(-2) << std::optional<qlonglong>(3) << 3;
        QTest::newRow("approved counted from the listed rows")
            << QList<Device>{deviceRow("1", "a", true), deviceRow("2", "b", false),
                             deviceRow("", "c", true)}
            << none << std::optional<qlonglong>(3) << 2;
    }
    void freeSlots()
    {
        QFETCH(QList<Device>, rows);
        QFETCH(std::optional<qlonglong>, approved);
        QFETCH(std::optional<qlonglong>, maximum);
        QFETCH(int, freeSlotCount);
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto load = watchTask(state.load());
        gates.answerList(0, listAnswer(rows, approved, maximum));
        settle(load);
        // Rules out a failed load, which could otherwise pass for the rows that expect 0.
        QVERIFY(state.fetchFailure().isEmpty());
        QCOMPARE(state.availableSlots(), freeSlotCount);
    }

    void failureTexts_data()
    {
        // The service's own message wins, so the code denied has no effect on the text beside it.
        // With no message, the code malformed selects the wording for an invalid response, and a
        // refusal with neither gets the general one.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused without message") << ""
                                                 << ""
                                                 << "Unable to load devices.";
        QTest::newRow("refused with message") << "No access"
                                              << "denied"
                                              << "No access";
        QTest::newRow("unreadable answer") << ""
                                           << "malformed"
                                           << "Invalid device response.";
    }
    void failureTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(QString, failure);
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto load = watchTask(state.load());
        // An empty cell in the table means the field was absent: it becomes nullopt and is not
        // sent as an empty text.
        gates.answerList(0, Reply<DeviceList>::refused(
                                message.isEmpty() ? std::nullopt : std::optional<QString>(message),
                                code.isEmpty() ? std::nullopt : std::optional<QString>(code)));
        settle(load);
        QCOMPARE(state.fetchFailure(), failure);
        QVERIFY(state.devices().isEmpty());
        QCOMPARE(state.shownGeneration(), 0);
    }

    void supersededLoadIsDropped_data()
    {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answers after the newer") << true;
        QTest::newRow("older answers before the newer") << false;
    }
    void supersededLoadIsDropped()
    {
        QFETCH(bool, olderAnswersLast);
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto first = watchTask(state.load());
        auto second = watchTask(state.load());
        const Reply<DeviceList> older = listAnswer({deviceRow("old", "dev-9", true)}, 1, 1);
        const Reply<DeviceList> newer =
            listAnswer({deviceRow("new", "dev-1", true), deviceRow("n2", "dev-2", true)}, 2, 5);
        if (olderAnswersLast) {
            gates.answerList(1, newer);
            Gates::settle();
            gates.answerList(0, older);
        } else {
            gates.answerList(0, older);
            Gates::settle();
            // The answer of the overtaken load neither ends the fetching nor shows its row,
            // because the newer load is still waiting.
            QVERIFY(state.isFetching());
            QVERIFY(state.devices().isEmpty());
            gates.answerList(1, newer);
        }
        settle(first);
        settle(second);
        QVERIFY(!state.isFetching());
        QCOMPARE(state.devices().size(), 2);
        QCOMPARE(state.devices().first().id, QStringLiteral("new"));
        // 5 - 2 = 3 comes from the newer answer; the older one would have given 1 - 1 = 0.
        QCOMPARE(state.availableSlots(), 3);
        // The generation is the number of the load whose rows are shown, here the second, even
        // though no earlier one was ever shown.
        QCOMPARE(state.shownGeneration(), 2);
    }

    void actionOutcome_data()
    {
        // Code and message of a refusal reach the caller untouched: a remove refused without a
        // text stays without one, whereas load() puts in a default wording.
        QTest::addColumn<QString>("action");
        QTest::addColumn<Reply<Done>>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("approve refused")
            << "approve"
            << Reply<Done>::refused(QStringLiteral("No free device slot."),
                                    QStringLiteral("device_limit_reached"))
            << false << "device_limit_reached"
            << "No free device slot.";
        QTest::newRow("remove refused, no text")
            << "remove" << Reply<Done>::refused(std::nullopt, QStringLiteral("409")) << false
            << "409"
            << "";
        QTest::newRow("remove: unreadable answer")
            << "remove" << Reply<Done>::refused(std::nullopt, QStringLiteral("malformed")) << false
            << "malformed"
            << "";
        QTest::newRow("rename accepted") << "rename" << accepted() << true << ""
                                         << "";
    }
    void actionOutcome()
    {
        QFETCH(QString, action);
        QFETCH(Reply<Done>, answer);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Gates gates;
        DeviceManagementState state(gates.sources());
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve") {
            act = watchTask(state.approve("r2"));
            gates.approvals[0].setValue(answer);
        } else if (action == "remove") {
            act = watchTask(state.remove("r2"));
            gates.removals[0].setValue(answer);
        } else {
            act = watchTask(state.rename("r2", "  Office  "));
            // The state trims the name before sending it: the two blanks on either side of Office
            // are gone from the recorded call.
            QCOMPARE(gates.renamed, QStringList{"r2=Office"});
            gates.renames[0].setValue(answer);
        }
        settle(act);
        const PageOutcome outcome = act->get();
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.code, code);
        // No row has a message given empty, so an empty text here means none was given.
        QCOMPARE(outcome.message.has_value(), !message.isEmpty());
        QCOMPARE(outcome.message.value_or(QString()), message);
    }

    void blankNameIsRefusedWithoutAsking()
    {
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto act = watchTask(state.rename("r1", " \t "));
        // No gate is opened, so the task can finish only if the refusal comes from the state
        // itself. A name of blanks and a tab trims down to nothing and counts as missing.
        settle(act);
        QVERIFY(gates.renamed.isEmpty());
        QCOMPARE(act->get().ok, false);
        QCOMPARE(act->get().code, QStringLiteral("name_required"));
        QCOMPARE(act->get().message, std::optional<QString>("Device name is required."));
    }

    void failingListEscapesAndKeepsFetching()
    {
        Gates gates;
        DeviceManagementState state(gates.sources());
        auto load = watchTask(state.load());
        // A thrown error is handled differently from a refused Reply: it passes through load()
        // into the watched task, where the watcher keeps it in error, and the fetching flag stays
        // set.
        gates.lists[0].setError(std::make_exception_ptr(std::runtime_error("offline")));
        settle(load);
        QVERIFY(load->error);
        QVERIFY(state.isFetching());
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("approve") << "approve";
        QTest::newRow("remove") << "remove";
        QTest::newRow("rename") << "rename";
        QTest::newRow("load") << "load";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        // Held by a raw pointer so that it can be deleted in mid-wait, while the coroutine of the
        // call is suspended and has yet to be resumed.
        auto *state = new DeviceManagementState(gates.sources());
        int changes = 0;
        connect(state, &DeviceManagementState::changed, this, [&changes] { ++changes; });
        if (action == "load") {
            auto load = watchTask(state->load());
            delete state;
            // load() signals its start before the delete, so the count taken here is the base
            // line. The three actions below signal nothing while they wait and are compared with
            // 0.
            const int before = changes;
            gates.answerList(0, listAnswer({deviceRow("r1", "dev-1", true)}, 1, 2));
            settle(load);
            QVERIFY(!load->error);
            QCOMPARE(changes, before);
            // The load has to end at the late list answer; going on to ask for the identity would
            // use a state that no longer exists.
            QCOMPARE(gates.identities.size(), 0);
            return;
        }
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve") {
            act = watchTask(state->approve("r2"));
            delete state;
            gates.approvals[0].setValue(accepted());
        } else if (action == "remove") {
            act = watchTask(state->remove("r2"));
            delete state;
            gates.removals[0].setValue(accepted());
        } else {
            act = watchTask(state->rename("r2", "Office"));
            delete state;
            gates.renames[0].setValue(accepted());
        }
        settle(act);
        // The service did accept, but with the state gone the caller gets page_closed instead of a
        // success, and no fresh list is asked for.
        QCOMPARE(act->get().ok, false);
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, 0);
        QVERIFY(gates.lists.isEmpty());
    }
};

// Sets up a QCoreApplication, enough for the events that settle() runs, with no GUI. The moc
// include after it is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DeviceManagementState)
#include "tst_device_management_state.moc"
