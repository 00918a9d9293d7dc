#include "sim/sim_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace sim {

// The monotonic clock through the system call rather than the vDSO: under the preload library
// the vDSO's time-stamp counter reads trap (RDTSC emulation), a signal per hardware access.
uint64_t SimClock::MonotonicNs() {
    timespec now{};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t SimClock::RealNow() const { return realOffsetNs_ + (MonotonicNs() - originNs_); }

void SimClock::Restart() {
    manualNs_ = 0;
    realOffsetNs_ = 0;
    originNs_ = MonotonicNs();
}

uint64_t SimClock::Now() const { return manual_ ? manualNs_ : RealNow(); }

uint64_t SimClock::Access() {
    if (manual_) manualNs_ += stepNs_;
    return Now();
}

void SimClock::UseManual(uint64_t stepNs) {
    if (!manual_) manualNs_ = RealNow();
    manual_ = true;
    stepNs_ = stepNs;
}

void SimClock::UseReal() {
    if (!manual_) return;
    realOffsetNs_ = manualNs_;
    originNs_ = MonotonicNs();
    manual_ = false;
}

void SimClock::Advance(uint64_t ns) {
    if (manual_) manualNs_ += ns;
    else realOffsetNs_ += ns;
}

}  // namespace sim
