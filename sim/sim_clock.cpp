#include "sim/sim_clock.h"

namespace sim {

uint64_t SimClock::RealNow() const {
    auto elapsed = std::chrono::steady_clock::now() - origin_;
    return realOffsetNs_ + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void SimClock::Restart() {
    manualNs_ = 0;
    realOffsetNs_ = 0;
    origin_ = std::chrono::steady_clock::now();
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
    origin_ = std::chrono::steady_clock::now();
    manual_ = false;
}

void SimClock::Advance(uint64_t ns) {
    if (manual_) manualNs_ += ns;
    else realOffsetNs_ += ns;
}

}  // namespace sim
