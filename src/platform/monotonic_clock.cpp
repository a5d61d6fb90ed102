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
    // Counted from the system's reference (its start), not the process's: a time kept by one
    // run of the application still means the same to the next.
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

void setSourceForTesting(std::function<qint64()> given)
{
    source() = std::move(given);
}

} // namespace MonotonicClock
