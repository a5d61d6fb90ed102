// The one source of "now" and of waiting, so that tests can move time by hand instead of
// sleeping through real delays (debounces, retry delays, time-outs).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class Clock
{
public:
    virtual ~Clock() = default;

    // Current instant in UTC.
    virtual QDateTime nowUtc() const = 0;

    // Runs callback once after ms milliseconds on the caller's thread. The returned handle
    // cancels the call when destroyed or reset.
    class Handle
    {
    public:
        virtual ~Handle() = default;
    };
    virtual std::unique_ptr<Handle> schedule(int ms, std::function<void()> callback) = 0;

    // Awaitable delay built on schedule().
    QCoro::Task<void> sleep(int ms);

    // Process-wide clock: the system clock unless a test installed another.
    static Clock &instance();
    // For tests: installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

// The real clock: QDateTime::currentDateTimeUtc and single-shot QTimers.
class SystemClock final : public Clock
{
public:
    QDateTime nowUtc() const override;
    std::unique_ptr<Handle> schedule(int ms, std::function<void()> callback) override;
};
