#include "utils/background.h"
#include "utils/toolkit_threads.h"

#include <QSemaphore>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <stdexcept>

namespace {
struct CodedError : std::runtime_error
{
    explicit CodedError(int c) : std::runtime_error("coded"), code(c) {}
    int code;
};
} // namespace

class tst_Background : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void returnsResultAndRethrowsOriginalException()
    {
        int value = 0;
        int caught = 0;
        bool done = false;
        // The coroutine reads its captures through the closure, so the closure must
        // outlive every suspension.
        const auto body = [&]() -> QCoro::Task<void> {
            value = co_await Background::run([] { return 41 + 1; });
            try {
                co_await Background::run([]() -> int { throw CodedError(7); });
            } catch (const CodedError &e) {
                caught = e.code;
            }
            done = true;
        };
        auto task = body();
        QTRY_VERIFY(done);
        QCOMPARE(value, 42);
        QCOMPARE(caught, 7);
    }

    // The toolkit waits for the slices of a fill it hands to Qt's global pool, which keeps one
    // thread: a long job of the application's (a document, a key derivation) must not take it.
    void aLongJobLeavesTheToolkitsHelperFree()
    {
        ToolkitThreads::keepFillsOnOneHelper();
        QSemaphore release;
        std::atomic_bool jobStarted = false;
        bool jobDone = false;
        const auto body = [&]() -> QCoro::Task<void> {
            co_await Background::run([&] {
                jobStarted = true;
                release.acquire();
            });
            jobDone = true;
        };
        auto task = body();
        QTRY_VERIFY(jobStarted.load());

        QFuture<int> slice = QtConcurrent::run(QThreadPool::globalInstance(), [] { return 3; });
        const bool sliceRan = QTest::qWaitFor([&] { return slice.isFinished(); }, 5000);
        release.release();
        QTRY_VERIFY(jobDone);
        QVERIFY2(sliceRan, "the global pool's one thread was held by the application's job");
        QCOMPARE(slice.result(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_Background)
#include "tst_background.moc"
