#include "platform/clock.h"

#include <qcoro/qcorosignal.h>

namespace {

Clock *g_override = nullptr;

class TimerHandle final : public Clock::Handle
{
public:
    TimerHandle(int ms, std::function<void()> callback)
    {
        m_timer.setSingleShot(true);
        // Waits are timed (retry delays of 1, 2 and 3 s, time-outs): a coarse timer may fire
        // up to 5% early.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [cb = std::move(callback)] { cb(); });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

// Fires a signal from a scheduled callback, so a coroutine can await it.
class SleepNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void fired();
};

} // namespace

QCoro::Task<void> Clock::sleep(int ms)
{
    SleepNotifier notifier;
    bool done = false;
    auto handle = schedule(ms, [&] {
        done = true;
        Q_EMIT notifier.fired();
    });
    if (!done)
        co_await qCoro(&notifier, &SleepNotifier::fired);
}

Clock &Clock::instance()
{
    static SystemClock system;
    return g_override ? *g_override : system;
}

void Clock::setInstance(Clock *clock)
{
    g_override = clock;
}

QDateTime SystemClock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<Clock::Handle> SystemClock::schedule(int ms, std::function<void()> callback)
{
    return std::make_unique<TimerHandle>(ms, std::move(callback));
}

#include "clock.moc"
