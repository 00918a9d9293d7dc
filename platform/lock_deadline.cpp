/*
 * Turns a relative timeout in milliseconds into an absolute CLOCK_REALTIME deadline for timed lock
 * waits.
 */
#include "platform/lock_deadline.h"

namespace ardentis {

timespec LockDeadline(int timeoutMs) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long seconds = 0;
    long nanoseconds = 0;
    if (timeoutMs > 999) {
        seconds = timeoutMs / 1000;
        nanoseconds = static_cast<long>(timeoutMs % 1000) * 1000000L;
    } else {
        nanoseconds = static_cast<long>(timeoutMs) * 1000000L;
    }
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + seconds;
    deadline.tv_nsec = now.tv_nsec + nanoseconds;
    // For example, now.tv_nsec 900000000 plus 500 ms gives 1400000000, which carries into one more
    // second and leaves 400000000.
    while (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace ardentis
