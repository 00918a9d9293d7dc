#include "platform/ctl_timer.h"

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000;
constexpr uint32_t kCtlCounterBits = 64;

}  // namespace

CCtlTimer::CCtlTimer(clockid_t clock) : CCountingTimer("CTL"), clock(clock) {}

bool CCtlTimer::Init() {
    timespec now{};
    timespec resolution{};
    available = clock_gettime(clock, &now) == 0 && clock_getres(clock, &resolution) == 0 &&
                resolution.tv_nsec > 0;
    // The count is in nanoseconds whatever the clock's resolution (a coarse clock steps by
    // a tick's worth of them).
    frequency = available ? kNanosecondsPerSecond : 0;
    return available;
}

bool CCtlTimer::ReadCount(uint64_t* count) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return false;
    }
    *count = static_cast<uint64_t>(static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec));
    return true;
}

uint32_t CCtlTimer::GetCounterBits() { return kCtlCounterBits; }
