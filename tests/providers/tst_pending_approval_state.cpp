#include "providers/pending_approval_state.h"
#include "utils/async_completion.h"

#include <QTest>

#include <stdexcept>

namespace {

// A coroutine of its own, not a capturing lambda: its state lives in its frame, so it runs on
// after the state (and the function that started it) is gone, as the service's sign-out does.
QCoro::Task<void> signOutWhenAnswered(AsyncCompletion<void> gate, bool *ended)
{
    co_await gate;
    *ended = true;
}

} // namespace

// Signing out of the waiting account.
class tst_PendingApprovalState : public QObject
{
    Q_OBJECT

    static void settleEvents()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // The page is replaced by the sign-in page at once: the sign-out it started still runs to
    // its end, and a failure of it is caught and logged rather than lost in a dropped task.
    void signOutOutlivesThePage_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("signed out") << false;
        QTest::newRow("sign-out fails") << true;
    }
    void signOutOutlivesThePage()
    {
        QFETCH(bool, fails);
        AsyncCompletion<void> gate;
        int started = 0;
        bool ended = false;
        PendingApprovalState::Sources sources;
        sources.logout = [&gate, &started, &ended] {
            ++started;
            return signOutWhenAnswered(gate, &ended);
        };
        auto *state = new PendingApprovalState(sources);
        state->signOut();
        QCOMPARE(started, 1);
        delete state;
        if (fails) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("logout"));
            gate.setError(std::make_exception_ptr(std::runtime_error("offline")));
        } else {
            gate.setValue();
        }
        settleEvents();
        QCOMPARE(ended, !fails);
    }
};

QTEST_GUILESS_MAIN(tst_PendingApprovalState)
#include "tst_pending_approval_state.moc"
