#include "platform/clock.h"
#include "support/fake_clock.h"

#include <QTest>
#include <qcoro/qcorotask.h>

class tst_Clock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fakeClockFiresInDueOrderAndCancels()
    {
        FakeClock clock;
        QStringList fired;
        auto a = clock.schedule(300, [&] { fired << "a"; });
        auto b = clock.schedule(100, [&] { fired << "b"; });
        auto c = clock.schedule(200, [&] { fired << "c"; });
        c.reset();
        clock.advance(150);
        QCOMPARE(fired, QStringList{"b"});
        clock.advance(150);
        QCOMPARE(fired, (QStringList{"b", "a"}));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void sleepResumesOnlyWhenTimeHasPassed()
    {
        FakeClock clock;
        bool resumed = false;
        // The coroutine reads its captures through the closure, so the closure must
        // outlive every suspension.
        const auto body = [&]() -> QCoro::Task<void> {
            co_await clock.sleep(500);
            resumed = true;
        };
        auto task = body();
        clock.advance(499);
        QVERIFY(!resumed);
        clock.advance(1);
        QVERIFY(resumed);
    }

    // Timed waits never end early: a coarse timer may fire up to 5% before its time (0.95 s
    // for a one-second retry delay).
    void systemClockSleepsForRealAndNeverEarly()
    {
        SystemClock clock;
        QElapsedTimer timer;
        timer.start();
        bool resumed = false;
        qint64 elapsed = 0;
        const auto body = [&]() -> QCoro::Task<void> {
            co_await clock.sleep(400);
            elapsed = timer.elapsed();
            resumed = true;
        };
        auto task = body();
        QTRY_VERIFY(resumed);
        QVERIFY2(elapsed >= 400, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_clock.moc"
