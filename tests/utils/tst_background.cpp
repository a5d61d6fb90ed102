#include "utils/background.h"

#include <QTest>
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
};

QTEST_GUILESS_MAIN(tst_Background)
#include "tst_background.moc"
