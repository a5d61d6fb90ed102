/*
 * Checks the one-shot completion that coroutines wait on, the time limit put around such a wait,
 * and the queue that runs actions one after another. Tests start a coroutine under a watch,
 * trigger the outcome, let the event loop run until the watch settles, then read the value or the
 * rethrown exception from it. The time limit tests replace the global clock with a fake one, so no
 * real time passes.
 */
#include "utils/action_queue.h"
#include "utils/async_completion.h"
#include "utils/timeout.h"

#include "support/fake_clock.h"
#include "support/task_watch.h"

#include <QTest>

#include <stdexcept>

namespace {
// The completion is taken by value, so the coroutine frame keeps its own copy while suspended.
// Copies share one outcome: setting it on the test's object resumes the waiters.
QCoro::Task<int> awaitCompletion(AsyncCompletion<int> completion)
{
    co_return co_await completion;
}
} // namespace

class tst_AsyncCompletion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWaiterGetsTheFirstOutcome_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("value") << false;
        QTest::newRow("error") << true;
    }

    void everyWaiterGetsTheFirstOutcome()
    {
        QFETCH(bool, fails);
        AsyncCompletion<int> completion;
        auto first = watchTask(awaitCompletion(completion));
        auto second = watchTask(awaitCompletion(completion));
        // A turn of the event loop with no outcome set must leave both waiters suspended.
        QCoreApplication::processEvents();
        QVERIFY(!first->done && !second->done);

        if (fails)
            completion.setError(std::make_exception_ptr(std::runtime_error("broken")));
        else
            completion.setValue(7);
        // Later outcomes are ignored.
        completion.setValue(8);
        completion.setError(std::make_exception_ptr(std::logic_error("late")));
        // Waiters resume from the event loop, not inside setValue.
        QVERIFY(!first->done);
        settle(first);
        settle(second);
        for (const auto &watch : {first, second}) {
            if (fails)
                QVERIFY_THROWS_EXCEPTION(std::runtime_error, watch->get());
            else
                QCOMPARE(watch->get(), 7);
        }
        // A waiter arriving afterwards gets it at once.
        auto late = watchTask(awaitCompletion(completion));
        // There is no settle before this check: with the outcome already set, the wait ends
        // without a turn of the event loop.
        QVERIFY(late->done);
    }

    void boundedPassesAnEarlyAnswerAndCancelsItsTimer()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        AsyncCompletion<int> answer;
        auto watch = watchTask(Timeout::bounded(awaitCompletion(answer), 8000, "op"));
        // The limit is one pending timer on the fake clock. It must be gone once the answer has
        // passed, or it would linger for the full 8000 ms.
        QCOMPARE(clock.pendingCount(), 1);
        answer.setValue(3);
        settle(watch);
        QCOMPARE(watch->get(), 3);
        QCOMPARE(clock.pendingCount(), 0);
        Clock::setInstance(nullptr);
    }

    void boundedDropsAnAnswerAfterTheLimit()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        AsyncCompletion<int> answer;
        auto watch = watchTask(Timeout::bounded(awaitCompletion(answer), 8000, "slow op"));
        // Reaching the limit exactly is enough to time out.
        clock.advance(8000);
        settle(watch);
        try {
            watch->get();
            QFAIL("must time out");
        } catch (const TimeoutException &e) {
            // The name given to bounded comes back unchanged as the exception's message.
            QCOMPARE(e.message(), QStringLiteral("slow op"));
        }
        answer.setValue(3); // goes nowhere
        QCoreApplication::processEvents();
        Clock::setInstance(nullptr);
    }

    void queueRunsInOrderAndAFailureBlocksNothing()
    {
        ActionQueue queue;
        QStringList ran;
        auto failing = watchTask(queue.enqueue([&] {
            ran << "first";
            throw std::runtime_error("action failed");
        }));
        auto next = watchTask(queue.enqueue([&] { ran << "second"; }));
        settle(failing);
        settle(next);
        // The exception reaches only the watch of the action that threw it; the next action still
        // runs and its task yields true.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing->get());
        QVERIFY(next->get());
        QCOMPARE(ran, (QStringList{"first", "second"}));
    }
};

QTEST_GUILESS_MAIN(tst_AsyncCompletion)
#include "tst_async_completion.moc"
