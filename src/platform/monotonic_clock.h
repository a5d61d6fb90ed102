// Time that only moves forward: milliseconds since the system's start, the same for every
// process until the computer restarts, never moved by a correction of the wall clock
// (Clock::nowUtc). Waits and absences that must last their own
// length whatever the user or the system does to the clock meanwhile are measured on it.
#pragma once

#include <QtGlobal>

#include <functional>

namespace MonotonicClock {

qint64 nowMs();

// For tests: a source in place of the system's; an empty function restores the system's.
void setSourceForTesting(std::function<qint64()> source);

} // namespace MonotonicClock
