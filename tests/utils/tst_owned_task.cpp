/*
 * Checks that OwnedTask ties a coroutine's continuation to the life of a QObject and logs an
 * exception that leaves the coroutine. Each test parks a small coroutine on an AsyncCompletion
 * gate, starts it under an owner, then opens the gate and lets the event loop resume it.
 */
#include "utils/async_completion.h"
#include "utils/owned_task.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The gate is taken by value, so the coroutine frame keeps its own copy; the copies share one
// state, as setting the test's gate resumes this one.
QCoro::Task<int> answerWhenDone(AsyncCompletion<int> gate)
{
    co_return co_await gate;
}

QCoro::Task<void> failWhenDone(AsyncCompletion<void> gate)
{
    co_await gate;
    throw std::runtime_error("store is locked");
}

} // namespace

class TestOwnedTask : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void continuationRunsWhileTheOwnerLives_data();
    void continuationRunsWhileTheOwnerLives();
    void escapedExceptionIsLoggedWithItsName();
};

void TestOwnedTask::continuationRunsWhileTheOwnerLives_data()
{
    QTest::addColumn<bool>("ownerDiesFirst");
    QTest::newRow("owner lives") << false;
    QTest::newRow("owner gone before the answer") << true;
}

void TestOwnedTask::continuationRunsWhileTheOwnerLives()
{
    QFETCH(bool, ownerDiesFirst);
    auto owner = std::make_unique<QObject>();
    AsyncCompletion<int> gate;
    // Starts at -1, a value the task does not produce, so an untouched result can be told from the
    // answer 42.
    auto seen = std::make_shared<int>(-1);
    OwnedTask::start(owner.get(), answerWhenDone(gate), "answer",
                     [seen](int value) { *seen = value; });
    QCOMPARE(*seen, -1);
    if (ownerDiesFirst)
        owner.reset();
    gate.setValue(42);
    // The waiter resumes from the event loop.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(*seen, ownerDiesFirst ? -1 : 42);
}

void TestOwnedTask::escapedExceptionIsLoggedWithItsName()
{
    QObject owner;
    owner.setObjectName(QStringLiteral("safe-screen"));
    AsyncCompletion<void> gate;
    OwnedTask::start(&owner, failWhenDone(gate), "loadSafe");
    // Must be registered before the gate opens; QTest also fails the test if the expected warning
    // does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Task loadSafe of safe-screen failed: store is locked");
    gate.setValue();
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestOwnedTask)
#include "tst_owned_task.moc"
