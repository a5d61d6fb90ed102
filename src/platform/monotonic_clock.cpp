#include "platform/monotonic_clock.h"

#include <QElapsedTimer>

namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> override;
    return override;
}

} // namespace

namespace MonotonicClock {

qint64 nowMs()
{
    if (const auto &given = source())
        return given();
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void setSourceForTesting(std::function<qint64()> given)
{
    source() = std::move(given);
}

} // namespace MonotonicClock
