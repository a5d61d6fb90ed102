/*
 * Tests how the two-factor page state sends a code to be checked, reports the outcome and asks to
 * leave the page. Gates supplies the state's sources: each check and each pause stops at a
 * completion that the test ends by hand, so the moments between two steps can be examined. A test
 * sets the code, starts verify() under watchTask, ends a gate and calls settle() so that waiting
 * coroutines go on before the results are read. The tests of the two user kinds take the sources
 * built for each kind instead, with a fake clock to time the pause.
 */
#include "admin/providers/two_factor_provider.h"
#include "providers/two_factor_provider.h"
#include "providers/two_factor_verification_state.h"
#include "support/fake_clock.h"
#include "support/task_watch.h"
#include "utils/async_completion.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using State = TwoFactorVerificationState;
using Answer = State::Answer;
using Attempt = State::Attempt;

// Makes the enum a meta type, which is how a table column stores it and QFETCH reads it back. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(Attempt::Kind)

namespace {

// Checks and pauses that end only when the test says so, one gate per call, in call order.
struct Gates
{
    struct Call
    {
        QString userId;
        QString code;
        QString twoFaToken;
    };
    QList<Call> calls;
    // Filled together with calls, so checks[i] ends the check whose arguments are in calls[i].
    QList<AsyncCompletion<Answer>> checks;
    // Counted apart from checks: a refused or failed check adds no pause, so the indexes of the
    // two lists need not match.
    QList<AsyncCompletion<void>> pauses;

    // The returned function points back to this object, so the Gates must outlive the state that
    // calls it. Tests declare the Gates first for that reason, as locals are destroyed in reverse
    // order.
    std::function<QCoro::Task<Answer>(QString, QString, QString)> verify()
    {
        return [this](QString userId, QString code, QString twoFaToken) -> QCoro::Task<Answer> {
            calls.append({userId, code, twoFaToken});
            checks.emplaceBack();
            // The copy lives in the coroutine's own frame and shares its result with the list
            // entry. The wait therefore survives both a list that grows and a state destroyed with
            // its sources; nothing after the co_await reads the captured pointer.
            const auto gate = checks.last();
            co_return co_await gate;
        };
    }
    State::Sources sources()
    {
        State::Sources sources;
        sources.verify = verify();
        sources.pauseBeforeLeaving = [this]() -> QCoro::Task<void> {
            pauses.emplaceBack();
            const auto gate = pauses.last();
            co_await gate;
        };
        sources.dashboardRoute = QStringLiteral("/home");
        return sources;
    }
};

// One pass may resume a coroutine that queues the next step for a later pass, so five passes are
// made. No real time is waited for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Without a holder, the busy flag and the error depend on the state alone; only the holder test
// passes one.
std::unique_ptr<State> makeState(Gates &gates, TwoFactorProvider *holder = nullptr)
{
    return std::make_unique<State>(State::UserKind::accountant, QStringLiteral("u-1"),
                                   QStringLiteral("challenge.x"), gates.sources(), holder);
}

} // namespace

class tst_TwoFactorVerificationState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, so a fake clock set by one does not serve the next.
    void cleanup() { Clock::setInstance(nullptr); }

    // Qt Test calls the slot ending in _data first, then the plain slot once for each row.
    void blankCodesSendNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("tab and line break") << QStringLiteral("\t\n");
    }
    void blankCodesSendNothing()
    {
        QFETCH(QString, typed);
        Gates gates;
        auto state = makeState(gates);
        state->setCodeText(typed);
        auto run = watchTask(state->verify());
        settle();
        QVERIFY(run->done);
        QCOMPARE(run->get().kind, Attempt::Kind::emptyCode);
        QVERIFY(gates.calls.isEmpty());
        QVERIFY(!state->isSubmitting());
    }

    // The trimmed code goes with the user id and the challenge; what comes back decides what
    // is left of the code, whether the page may try again and whether it leaves.
    void answers_data()
    {
        QTest::addColumn<int>("answer"); // 0 signed in, 1 refused, 2 the check throws
        QTest::addColumn<Attempt::Kind>("attempt");
        QTest::addColumn<QString>("codeAfter");
        QTest::addColumn<bool>("submittingAfter");
        QTest::addColumn<int>("leaves");
        // A sign-in leaves the code as typed, blanks included, and keeps the submitting flag set,
        // which blocks further tries while the page leaves. A refusal empties the code; a failed
        // check keeps it so the user can send it again.
        QTest::newRow("signed in") << 0 << Attempt::Kind::signedIn << " 123456 " << true << 1;
        QTest::newRow("refused") << 1 << Attempt::Kind::refused << "" << false << 0;
        QTest::newRow("check failed") << 2 << Attempt::Kind::failed << " 123456 " << false << 0;
    }
    void answers()
    {
        QFETCH(int, answer);
        QFETCH(Attempt::Kind, attempt);
        QFETCH(QString, codeAfter);
        QFETCH(bool, submittingAfter);
        QFETCH(int, leaves);
        Gates gates;
        auto state = makeState(gates);
        QSignalSpy leave(state.get(), &State::leaveRequested);
        state->setCodeText(QStringLiteral(" 123456 "));
        auto run = watchTask(state->verify());
        // Read before any event is processed: verify() reaches the check within the call itself,
        // so no settle() is needed here.
        QCOMPARE(gates.calls.size(), 1);
        QCOMPARE(gates.calls.at(0).userId, QStringLiteral("u-1"));
        QCOMPARE(gates.calls.at(0).code, QStringLiteral("123456"));
        QCOMPARE(gates.calls.at(0).twoFaToken, QStringLiteral("challenge.x"));
        QVERIFY(state->isSubmitting());
        QVERIFY(state->isBusy());
        // The last two fields of an Answer are the message and the error code, in that order. A
        // set error is rethrown at the co_await inside the check and has to come out as a failed
        // attempt, not as an exception from verify().
        if (answer == 0)
            gates.checks[0].setValue(Answer{Answer::Kind::signedIn, {}, {}});
        else if (answer == 1)
            gates.checks[0].setValue(
                Answer{Answer::Kind::refused, QStringLiteral("wrong"), QStringLiteral("BAD_CODE")});
        else
            gates.checks[0].setError(std::make_exception_ptr(std::runtime_error("offline")));
        settle();
        if (answer == 0) {
            // Nothing leaves before the pause is over.
            QVERIFY(!run->done);
            QCOMPARE(leave.size(), 0);
            QCOMPARE(gates.pauses.size(), 1);
            gates.pauses[0].setValue();
            settle();
        }
        QVERIFY(run->done);
        QCOMPARE(run->get().kind, attempt);
        if (answer == 1) {
            QCOMPARE(run->get().message, QStringLiteral("wrong"));
            QCOMPARE(run->get().code, QStringLiteral("BAD_CODE"));
        }
        QCOMPARE(state->codeText(), codeAfter);
        QCOMPARE(state->isSubmitting(), submittingAfter);
        QCOMPARE(leave.size(), leaves);
        if (leaves)
            QCOMPARE(leave.at(0).at(0).toString(), QStringLiteral("/home"));
    }

    // A second press while a check runs, or after a sign-in, starts nothing.
    void oneCheckAtATime()
    {
        Gates gates;
        auto state = makeState(gates);
        state->setCodeText(QStringLiteral("123456"));
        auto first = watchTask(state->verify());
        // Six characters would normally go by themselves; the running check is what holds them
        // back.
        QVERIFY(!state->sendsByItself(QStringLiteral("654321")));
        auto second = watchTask(state->verify());
        settle();
        QVERIFY(second->done);
        QCOMPARE(second->get().kind, Attempt::Kind::ignored);
        QCOMPARE(gates.calls.size(), 1);
        gates.checks[0].setValue(Answer{Answer::Kind::signedIn, {}, {}});
        settle();
        gates.pauses[0].setValue();
        settle();
        QVERIFY(first->done);
        // The first check has ended, but the sign-in left the submitting flag set, so this press
        // is ignored too and the call count stays at 1.
        auto third = watchTask(state->verify());
        settle();
        QCOMPARE(third->get().kind, Attempt::Kind::ignored);
        QCOMPARE(gates.calls.size(), 1);
    }

    // After a refusal the next six characters typed go by themselves.
    void refusalAllowsTheNextTry()
    {
        Gates gates;
        auto state = makeState(gates);
        state->setCodeText(QStringLiteral("000000"));
        auto first = watchTask(state->verify());
        gates.checks[0].setValue(Answer{Answer::Kind::refused, {}, {}});
        settle();
        QVERIFY(first->done);
        // Exactly six characters qualify: five are too few and seven too many. The question only
        // returns a flag; the call count of 2 further down shows that asking sent nothing.
        QVERIFY(state->sendsByItself(QStringLiteral("123456")));
        QVERIFY(!state->sendsByItself(QStringLiteral("12345")));
        QVERIFY(!state->sendsByItself(QStringLiteral("1234567")));
        state->setCodeText(QStringLiteral("123456"));
        auto second = watchTask(state->verify());
        QCOMPARE(gates.calls.size(), 2);
        gates.checks[1].setValue(Answer{Answer::Kind::refused, {}, {}});
        settle();
        QVERIFY(second->done);
    }

    // The page closes (and the state with it) while its check or its pause is under way: the
    // late answer touches nothing and asks for no page.
    void pageClosedDuringTheVerify_data()
    {
        QTest::addColumn<bool>("duringPause");
        QTest::newRow("during the check") << false;
        QTest::newRow("during the pause before leaving") << true;
    }
    void pageClosedDuringTheVerify()
    {
        QFETCH(bool, duringPause);
        Gates gates;
        auto state = makeState(gates);
        // A plain counter tied to a separate listener, so the count does not depend on the state
        // that is about to be destroyed.
        int leaves = 0;
        QObject listener;
        connect(state.get(), &State::leaveRequested, &listener, [&leaves] { ++leaves; });
        state->setCodeText(QStringLiteral("123456"));
        auto run = watchTask(state->verify());
        if (duringPause) {
            gates.checks[0].setValue(Answer{Answer::Kind::signedIn, {}, {}});
            settle();
            QCOMPARE(gates.pauses.size(), 1);
        }
        // Destroys the state while verify() is suspended. The gate is ended only afterwards, so
        // the coroutine resumes with its state gone and must notice that before using it.
        state.reset();
        if (duringPause)
            gates.pauses[0].setValue();
        else
            gates.checks[0].setValue(Answer{Answer::Kind::signedIn, {}, {}});
        settle();
        QVERIFY(run->done);
        QCOMPARE(run->get().kind, Attempt::Kind::ignored);
        QCOMPARE(leaves, 0);
        // A sign-in that arrives after the page closed must not even start the pause: there is one
        // pause only in the row that had reached it before closing.
        QVERIFY(gates.pauses.size() == (duringPause ? 1 : 0));
    }

    // The busy look and the error box follow the kind's holder, and each of its changes
    // reaches the page.
    void holderFlagAndErrorShow()
    {
        Gates gates;
        AsyncCompletion<Reply<TwoFactorVerificationResult>> answer;
        TwoFactorProvider::Sources sources;
        // The captured completion shares its result with the local one, so setting the value below
        // ends the holder's request.
        sources.confirmSetup = [answer](QString, QString)
            -> QCoro::Task<Reply<TwoFactorVerificationResult>> {
            co_return co_await answer;
        };
        TwoFactorProvider holder(sources);
        // Declared after the holder and so destroyed before it, which keeps the holder alive for
        // as long as the state refers to it.
        auto state = makeState(gates, &holder);
        QSignalSpy changed(state.get(), &State::changed);
        QSignalSpy holderChanged(&holder, &TwoFactorProvider::changed);
        QVERIFY(!state->isBusy());
        QVERIFY(!state->error());
        auto check = watchTask(holder.verifyTwoFactorSetup(QStringLiteral("u-1"), "000000"));
        QVERIFY(holderChanged.size() > 0);
        // Equal counts mean each change of the holder is passed on once, with no extra signal from
        // the state itself.
        QCOMPARE(changed.size(), holderChanged.size());
        // Busy covers the holder's work as well as the state's own, while submitting covers only
        // its own check.
        QVERIFY(state->isBusy());
        QVERIFY(!state->isSubmitting());
        answer.setValue(Reply<TwoFactorVerificationResult>::refused(
            QStringLiteral("کد تأیید نامعتبر است")));
        settle(check);
        QCOMPARE(changed.size(), holderChanged.size());
        QVERIFY(!state->isBusy());
        QCOMPARE(state->error(), std::optional<QString>(QStringLiteral("کد تأیید نامعتبر است")));
    }

    void backupBoxStaysOpen()
    {
        Gates gates;
        auto state = makeState(gates);
        QSignalSpy changed(state.get(), &State::changed);
        // The second call finds the box already open and emits nothing, hence a single change.
        state->showBackupCode();
        state->showBackupCode();
        QVERIFY(state->isBackupCodeShown());
        QCOMPARE(changed.size(), 1);
    }

    // Each kind leaves for its own dashboard after its own pause.
    void kindsLeaveForTheirDashboard_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QString>("route");
        QTest::newRow("accountant") << false << 0 << "/dashboard";
        QTest::newRow("administrator") << true << 300 << "/admin-dashboard";
    }
    void kindsLeaveForTheirDashboard()
    {
        QFETCH(bool, administrator);
        QFETCH(int, pauseMs);
        QFETCH(QString, route);
        FakeClock clock;
        Clock::setInstance(&clock);
        Gates gates;
        // Null sign-in objects are enough here because only the route and the pause of these
        // sources are used; their own check is replaced on the next line.
        State::Sources sources = administrator ? admin::TwoFactorProvider::signInSources(nullptr)
                                               : State::Sources::standard(nullptr, nullptr);
        sources.verify = gates.verify();
        State state(administrator ? State::UserKind::administrator : State::UserKind::accountant,
                    "u", "t", sources, nullptr);
        QSignalSpy leave(&state, &State::leaveRequested);
        state.setCodeText(QStringLiteral("123456"));
        auto run = watchTask(state.verify());
        gates.checks[0].setValue(Answer{Answer::Kind::signedIn, {}, {}});
        settle();
        // For the administrator the clock stops at 299 ms, where nothing may have left, and the
        // last millisecond ends the pause. The accountant's pause is 0 ms, so there is no earlier
        // moment to test and one millisecond is plenty.
        if (pauseMs > 0) {
            clock.advance(pauseMs - 1);
            settle();
            QCOMPARE(leave.size(), 0);
        }
        clock.advance(1);
        settle();
        QCOMPARE(leave.size(), 1);
        QCOMPARE(leave.at(0).at(0).toString(), route);
        QVERIFY(run->done);
    }

    // Without its sign-in state or holder the check fails instead of reaching the service.
    void missingCheckerFails_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("accountant") << false;
        QTest::newRow("administrator") << true;
    }
    void missingCheckerFails()
    {
        QFETCH(bool, administrator);
        State state(administrator ? State::UserKind::administrator : State::UserKind::accountant,
                    "u", "t",
                    administrator ? admin::TwoFactorProvider::signInSources(nullptr)
                                  : State::Sources::standard(nullptr, nullptr),
                    nullptr);
        state.setCodeText(QStringLiteral("123456"));
        auto run = watchTask(state.verify());
        settle();
        QVERIFY(run->done);
        QCOMPARE(run->get().kind, Attempt::Kind::failed);
        // The flag is cleared after a failure, otherwise the page would ignore the next press.
        QVERIFY(!state.isSubmitting());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_MAIN(tst_TwoFactorVerificationState)
#include "tst_two_factor_verification_state.moc"
