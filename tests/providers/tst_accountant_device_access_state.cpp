/*
 * Drives AccountantDeviceAccessState through loads, row actions and the timed refresh while the
 * answers from outside are held back until a test releases them. A test hands the state the
 * sources built by Gates, starts a task, looks at the state while that task is suspended, then
 * sets an answer on the matching gate and lets the event loop run. A load asks for the
 * installation's identity first and for the device list afterwards, so its gates have to be
 * answered in that order. Requests and tells land in one log, so their sequence can be compared as
 * a plain list of strings.
 */
#include "local/device_identity_service.h"
#include "providers/accountant_device_access_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

// The data tables hold replies as columns, and QTest::addColumn and QFETCH need such types known
// to Qt's meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Reply<Done>)
Q_DECLARE_METATYPE(Reply<DeviceList>)

namespace {

// The two identifiers serve different ends: id is what the action requests carry ("approve r2"),
// while deviceId is matched against this installation's identity. The approved flag is stored
// inverted, as isPending.
Device row(const QString &id, const QString &deviceId, bool approved)
{
    Device d;
    d.id = id;
    d.deviceId = deviceId;
    d.deviceName = "Desk " + id;
    d.isPending = !approved;
    return d;
}

Reply<DeviceList> listAnswer(const QList<Device> &rows, std::optional<qlonglong> maximum = 3)
{
    return Reply<DeviceList>::agreed(DeviceList{rows, std::nullopt, maximum});
}

// Lets a table write "" for a part that is absent, so a present but empty code or message cannot
// be expressed through this helper.
std::optional<QString> given(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A refusal: its code and message where not empty.
Reply<Done> refusal(const QString &code = {}, const QString &message = {})
{
    // Reply::refused takes the message first and the code second, the reverse of this helper's own
    // parameters.
    return Reply<Done>::refused(given(message), given(code));
}

// Identity and service calls that answer only when the test says so, one gate per call, in
// call order; "log" keeps the order of requests and tells.
struct Gates
{
    // A call appends one gate, so size() counts the calls made so far and last() is the newest
    // one. The sources and the tell capture this object's address, so it has to outlive the calls
    // made through them.
    QList<AsyncCompletion<QString>> identities;
    QList<AsyncCompletion<Reply<DeviceList>>> lists;
    QList<AsyncCompletion<Reply<Done>>> acts; // approve, activate, rename and remove alike
    QStringList log;

    AccountantDeviceAccessState::Sources sources()
    {
        // The captured pointer is read only before the co_await. What the coroutine needs
        // afterwards is the local gate in its own frame, so it can still resume when the state,
        // and the closure it held, have been deleted. The text is taken by value for the same
        // reason.
        auto gateAct = [this](QString what) -> QCoro::Task<Reply<Done>> {
            log << what;
            acts.emplaceBack();
            // A copy rather than a reference, because a later call may append to the list and move
            // its elements while this coroutine is suspended. The test answers through the list
            // entry, and that answer has to reach this copy.
            const auto gate = acts.last();
            co_return co_await gate;
        };
        return {
            [this]() -> QCoro::Task<QString> {
                // The identity request writes nothing to the log, so a reload shows up there as
                // "list" alone.
                identities.emplaceBack();
                const auto gate = identities.last();
                co_return co_await gate;
            },
            [this]() -> QCoro::Task<Reply<DeviceList>> {
                log << "list";
                lists.emplaceBack();
                const auto gate = lists.last();
                co_return co_await gate;
            },
            [gateAct](QString id) { return gateAct("approve " + id); },
            [gateAct]() { return gateAct("activate"); },
            [gateAct](QString id, QString name) { return gateAct("rename " + id + "=" + name); },
            [gateAct](QString id) { return gateAct("remove " + id); }};
    }

    PageTell tell()
    {
        // An absent message is printed as "-", while an empty code leaves two spaces in a row: an
        // accepted act reads "told ok  -".
        return [this](const PageOutcome &o) {
            log << QStringLiteral("told %1 %2 %3")
                       .arg(o.ok ? "ok" : "no", o.code, o.message.value_or("-"));
        };
    }

    // Answers the next load: this installation's id, then the list.
    void answerLoad(const Reply<DeviceList> &answer, const QString &thisDevice = "dev-1")
    {
        // The list gate does not exist until the identity has been delivered and the load has
        // resumed, so the loop must run between the two answers. Otherwise lists.last() would hit
        // an empty list or the gate of an earlier load.
        identities.last().setValue(thisDevice);
        settleEvents();
        lists.last().setValue(answer);
        settleEvents();
    }

    static void settleEvents()
    {
        // Several passes, because handling one event may post another, for instance when one
        // resumed task wakes the task awaiting it.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// The tests build their own Gates and state, in that order, so a state on the stack is destroyed
// before the gates its sources point to.
class tst_AccountantDeviceAccessState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReadsRowsAndSlots()
    {
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        QSignalSpy changed(&state, &AccountantDeviceAccessState::changed);
        auto load = watchTask(state.load());
        QVERIFY(state.isLoading());
        // A plain load announces its start, then its end, which makes the count 2 further down.
        QCOMPARE(changed.count(), 1);
        // A second load while one runs starts nothing.
        awaitTask(state.load());
        QCOMPARE(gates.identities.size(), 1);
        // The identity defaults to "dev-1", which makes r1 the current device. It is also the one
        // approved row of the three, hence the last approved; r2 is pending and so never counts as
        // that.
        gates.answerLoad(listAnswer(
            {row("r1", "dev-1", true), row("r2", "dev-2", false), row("r3", "dev-3", false)}, 3));
        settle(load);
        QVERIFY(!state.isLoading());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(state.devices().size(), 3);
        QCOMPARE(state.approvedDevices().size(), 1);
        QCOMPARE(state.pendingDevices().size(), 2);
        QCOMPARE(state.pendingDevices().at(1).id, QStringLiteral("r3"));
        QVERIFY(state.isCurrentDevice(state.devices().at(0)));
        QVERIFY(!state.isCurrentDevice(state.devices().at(1)));
        QVERIFY(state.isLastApproved(state.devices().at(0)));
        QVERIFY(!state.isLastApproved(state.devices().at(1)));
        QCOMPARE(state.maxDevices(), 3);
        QCOMPARE(state.currentDeviceName(), DeviceIdentityService::deviceName());
#ifdef Q_OS_LINUX
        // Pins the wording itself, which the comparison with the service's own answer cannot do.
        QCOMPARE(state.currentDeviceName(), QStringLiteral("Linux computer"));
#endif
        QCOMPARE(state.failure(), AccountantDeviceAccessState::Failure::none);
    }

    void failedLoadsKeepTheRows_data()
    {
        QTest::addColumn<Reply<DeviceList>>("answer");
        QTest::addColumn<bool>("identityFails");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("code");
        using F = AccountantDeviceAccessState::Failure;
        // Reply::refused sets just the message and the code, so the HTTP status is put on the
        // reply afterwards.
        auto refused = [](const QString &code, std::optional<int> status,
                          const QString &message = {}) {
            Reply<DeviceList> r = Reply<DeviceList>::refused(given(message), given(code));
            r.status = status;
            return r;
        };
        // The code is trimmed and put in upper case, then joined to the status with a dash. With
        // no code the status stands alone, as in "401" below.
        QTest::newRow("denied") << refused(" device_access_denied ", 403) << false
                                << int(F::notApproved) << "403-DEVICE_ACCESS_DENIED";
        QTest::newRow("session") << refused("", 401) << false << int(F::session) << "401";
        QTest::newRow("transport")
            << refused("", std::nullopt, "offline") << false << int(F::general) << "";
        // The code "malformed" came without a status, and nothing is shown as the failure code.
        QTest::newRow("unreadable answer")
            << refused("malformed", std::nullopt) << false << int(F::general) << "";
        // The answer column is a filler here, since the load ends before it asks for a list.
        QTest::newRow("identity unreadable")
            << Reply<DeviceList>{} << true << int(F::general) << "";
    }
    void failedLoadsKeepTheRows()
    {
        QFETCH(Reply<DeviceList>, answer);
        QFETCH(bool, identityFails);
        QFETCH(int, failure);
        QFETCH(QString, code);
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        auto first = watchTask(state.load());
        gates.answerLoad(listAnswer({row("r1", "dev-1", true)}, 0));
        settle(first);
        QCOMPARE(state.maxDevices(), 2); // 0 keeps the former maximum
        auto again = watchTask(state.load(false));
        if (identityFails) {
            // The exception surfaces inside the load where it awaits the identity. The load has to
            // end there as a general failure: the list count stays at 1, the request of the first
            // load.
            gates.identities.last().setError(std::make_exception_ptr(std::runtime_error("no id")));
            Gates::settleEvents();
            QCOMPARE(gates.lists.size(), 1);
        } else {
            gates.answerLoad(answer);
        }
        settle(again);
        QCOMPARE(int(state.failure()), failure);
        QCOMPARE(state.failureCode(), code);
        QCOMPARE(state.devices().size(), 1);

        // The next success clears the failure.
        auto third = watchTask(state.load(false));
        gates.answerLoad(listAnswer({}));
        settle(third);
        QCOMPARE(state.failure(), AccountantDeviceAccessState::Failure::none);
        QVERIFY(state.failureCode().isEmpty());
    }

    // A silent load says nothing until its answer is in, so the refresh does not flicker.
    void silentLoadAnnouncesOnlyItsAnswer()
    {
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        QSignalSpy changed(&state, &AccountantDeviceAccessState::changed);
        auto load = watchTask(state.load(false));
        // The load is already running although nothing has been emitted, so a caller cannot rely
        // on the signal to learn of a silent load.
        QVERIFY(state.isLoading());
        QCOMPARE(changed.count(), 0);
        gates.answerLoad(listAnswer({}));
        settle(load);
        QCOMPARE(changed.count(), 1);
    }

    // The log column is the whole expected log. A trailing "list" appears for accepted acts alone,
    // and it comes after the tell, so the page hears the outcome before the reload begins.
    void actionOutcome_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Reply<Done>>("answer");
        QTest::addColumn<QStringList>("log");
        const Reply<Done> accepted = Reply<Done>::agreed(Done{});
        QTest::newRow("approve accepted: told, then reloaded")
            << "approve" << accepted << QStringList{"approve r2", "told ok  -", "list"};
        QTest::newRow("approve refused with a message")
            << "approve" << refusal("limit", "Full")
            << QStringList{"approve r2", "told no limit Full"};
        QTest::newRow("remove: unreadable answer")
            << "remove" << refusal("malformed") << QStringList{"remove r2", "told no malformed -"};
        QTest::newRow("activate refused")
            << "activate" << refusal() << QStringList{"activate", "told no  -"};
        // The name is typed as "  Office " and goes out trimmed.
        QTest::newRow("rename accepted")
            << "rename" << accepted << QStringList{"rename r2=Office", "told ok  -", "list"};
        QTest::newRow("rename refused with its message")
            << "rename" << refusal("", "Name taken")
            << QStringList{"rename r2=Office", "told no  Name taken"};
    }
    void actionOutcome()
    {
        QFETCH(QString, action);
        QFETCH(Reply<Done>, answer);
        QFETCH(QStringList, log);
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        const Device target = row("r2", "dev-2", false);
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve")
            act = watchTask(state.approve(target, gates.tell()));
        else if (action == "remove")
            act = watchTask(state.remove(target, gates.tell()));
        else if (action == "activate")
            act = watchTask(state.activate(gates.tell()));
        else
            act = watchTask(state.rename(target, "  Office ", gates.tell()));
        QVERIFY(state.isActing());
        QVERIFY(!state.canActOn(target));
        // No second act while one runs.
        QCOMPARE(awaitTask(state.approve(row("r3", "dev-3", false), gates.tell())).code,
                 QStringLiteral("busy"));
        gates.acts[0].setValue(answer);
        Gates::settleEvents();
        // An identity request exists at this point only if the act was accepted and began its
        // reload. The act waits for that reload, so it must be answered or the act would not
        // finish.
        if (!gates.identities.isEmpty()) {
            QVERIFY(state.isActing()); // busy through the reload
            gates.answerLoad(listAnswer({}));
        }
        settle(act);
        // The exact match also shows that the "busy" approve sent no request and told the page
        // nothing.
        QCOMPARE(gates.log, log);
        QVERIFY(!state.isActing());
    }

    // The length limit is 80, inclusive, and a name of nothing but blanks is turned down like one
    // that is too long.
    void renameBounds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blanks") << " \t " << false;
        QTest::newRow("81 characters") << QString(81, 'a') << false;
        QTest::newRow("80 characters") << QString(80, 'a') << true;
    }
    void renameBounds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        auto act = watchTask(state.rename(row("r1", "dev-1", true), typed, gates.tell()));
        QCOMPARE(gates.acts.size(), sent ? 1 : 0);
        if (sent)
            gates.acts[0].setValue(refusal());
        settle(act);
        // The released refusal has no code, so an empty code means the request went out and
        // "name_bounds" means it was stopped before sending. Unlike "busy", this local refusal is
        // told to the page.
        QCOMPARE(act->get().code, sent ? QString() : QStringLiteral("name_bounds"));
        QCOMPARE(gates.log.last(), sent ? "told no  -" : "told no name_bounds -");
    }

    void rowWithoutIdIsNotActedOn()
    {
        Gates gates;
        AccountantDeviceAccessState state(gates.sources());
        const Device noId = row("", "dev-9", false);
        QVERIFY(!state.canActOn(noId));
        // A row with no id gets the same "busy" code as a second act, with neither a request nor a
        // tell.
        QCOMPARE(awaitTask(state.remove(noId, gates.tell())).code, QStringLiteral("busy"));
        QVERIFY(gates.log.isEmpty());
    }

    // Every five seconds a silent load, skipped while a load or an act runs or the page is
    // off screen; none once the state is gone.
    void refreshEveryFiveSeconds()
    {
        FakeClock clock;
        // The clock is a process-wide setting pointing at a local object, so it is installed
        // before the state starts its timer and taken out again at the end of the test.
        Clock::setInstance(&clock);
        Gates gates;
        auto *state = new AccountantDeviceAccessState(gates.sources());
        bool shown = true;
        state->startAutoRefresh([&shown] { return shown; });
        clock.advance(AccountantDeviceAccessState::kRefreshMs);
        QCOMPARE(gates.identities.size(), 1);
        clock.advance(AccountantDeviceAccessState::kRefreshMs); // the load still runs
        QCOMPARE(gates.identities.size(), 1);
        // Ends the running load, so that the next skipped tick can be due to the hidden page
        // alone.
        gates.answerLoad(listAnswer({}));
        shown = false;
        clock.advance(AccountantDeviceAccessState::kRefreshMs);
        QCOMPARE(gates.identities.size(), 1);
        shown = true;
        auto act = watchTask(state->activate(gates.tell()));
        clock.advance(AccountantDeviceAccessState::kRefreshMs);
        QCOMPARE(gates.identities.size(), 1);
        // A refusal is used on purpose: an accepted act would reload by itself and add an identity
        // request, which would blur the count of timed loads.
        gates.acts[0].setValue(refusal());
        settle(act);
        clock.advance(AccountantDeviceAccessState::kRefreshMs);
        QCOMPARE(gates.identities.size(), 2);
        gates.answerLoad(listAnswer({}));
        delete state;
        // Three further periods pass without a request, and no timer is left pending on the clock:
        // deleting the state has to cancel its refresh.
        clock.advance(3 * AccountantDeviceAccessState::kRefreshMs);
        QCOMPARE(gates.identities.size(), 2);
        QCOMPARE(clock.pendingCount(), 0);
        Clock::setInstance(nullptr);
    }

    // The page is closed while an answer is on the wire: the state is gone when it comes.
    void pageClosedDuringTheSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("approve") << "approve";
        QTest::newRow("rename") << "rename";
        QTest::newRow("remove") << "remove";
        QTest::newRow("load") << "load";
    }
    void pageClosedDuringTheSave()
    {
        QFETCH(QString, action);
        Gates gates;
        auto *state = new AccountantDeviceAccessState(gates.sources());
        int changes = 0;
        connect(state, &AccountantDeviceAccessState::changed, this, [&changes] { ++changes; });
        if (action == "load") {
            auto load = watchTask(state->load());
            delete state;
            // Taken after the deletion because a plain load has already announced its start. What
            // matters is that the count no longer moves.
            const int before = changes;
            // The gate belongs to Gates, so it can be answered after the state is gone. The
            // resumed load must notice this and stop before asking for the list.
            gates.identities[0].setValue("dev-1");
            settle(load);
            QCOMPARE(changes, before);
            QVERIFY(gates.lists.isEmpty());
            return;
        }
        const Device target = row("r2", "dev-2", false);
        std::shared_ptr<TaskWatch<PageOutcome>> act;
        if (action == "approve")
            act = watchTask(state->approve(target, gates.tell()));
        else if (action == "rename")
            act = watchTask(state->rename(target, "Office", gates.tell()));
        else
            act = watchTask(state->remove(target, gates.tell()));
        delete state;
        const int before = changes;
        // Acceptance is the demanding case, since it would normally lead to a tell and a reload,
        // and both would touch the deleted state or its page.
        gates.acts[0].setValue(Reply<Done>::agreed(Done{}));
        settle(act);
        QCOMPARE(act->get().code, QStringLiteral("page_closed"));
        QCOMPARE(changes, before);
        QCOMPARE(gates.log.size(), 1); // the request alone: nothing told, no reload
        QVERIFY(gates.lists.isEmpty());
    }
};

// Creates a QCoreApplication without a GUI, which the event processing in settleEvents depends on.
// The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_AccountantDeviceAccessState)
#include "tst_accountant_device_access_state.moc"
