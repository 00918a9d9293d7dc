// Absolute real-time-clock deadline for timed lock waits.
#pragma once

#include <ctime>

namespace ardentis {

// now + timeoutMs on CLOCK_REALTIME, with whole seconds carried out of the nanoseconds.
timespec LockDeadline(int timeoutMs);

}  // namespace ardentis
