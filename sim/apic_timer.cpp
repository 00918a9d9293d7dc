#include "sim/apic_timer.h"

#include <cmath>

namespace sim {

uint32_t ApicTimer::Divider(uint32_t divideConfig) {
    uint32_t code = (divideConfig & 3u) | ((divideConfig & 8u) >> 1);
    return code == 7 ? 1u : 2u << code;
}

uint64_t ApicTimer::TicksSince(uint64_t nowNs) const {
    if (nowNs <= startNs_) return ticksBefore_;
    unsigned __int128 ticks = static_cast<unsigned __int128>(nowNs - startNs_) *
                              static_cast<unsigned __int128>(std::llround(busHz_));
    return ticksBefore_ + static_cast<uint64_t>(ticks / (1000000000ull * Divider(divideConfig_)));
}

uint32_t ApicTimer::CurrentCount(uint64_t nowNs) const {
    if (initial_ == 0) return 0;
    uint64_t ticks = TicksSince(nowNs);
    if ((lvt_ & kLvtModeMask) == kLvtPeriodic) return initial_ - static_cast<uint32_t>(ticks % initial_);
    return ticks >= initial_ ? 0 : initial_ - static_cast<uint32_t>(ticks);
}

void ApicTimer::WriteInitialCount(uint64_t nowNs, uint32_t value) {
    initial_ = value;
    startNs_ = nowNs;
    ticksBefore_ = 0;
}

void ApicTimer::WriteDivideConfig(uint64_t nowNs, uint32_t value) {
    ticksBefore_ = TicksSince(nowNs);
    startNs_ = nowNs;
    divideConfig_ = value & 0xBu;
}

}  // namespace sim
