/*
 * Derives the timer's count from elapsed nanoseconds instead of ticking it: writes record a start
 * time and the ticks already counted, and CurrentCount computes from them. A divider change folds
 * the elapsed ticks into ticksBefore_, so the new rate applies only from then on. Switching
 * interrupts off records the time, and CurrentCount uses it to let a re-armed one-shot count run
 * out.
 */
#include "sim/apic_timer.h"

#include <cmath>

namespace sim {

uint32_t ApicTimer::Divider(uint32_t divideConfig) {
    // Bits 0-1 and bit 3 form a 3-bit code: config 0xA gives code 2 | 4 = 6 and divider 2 << 6 =
    // 128, while config 0xB gives code 7 and divider 1.
    uint32_t code = (divideConfig & 3u) | ((divideConfig & 8u) >> 1);
    return code == 7 ? 1u : 2u << code;
}

uint64_t ApicTimer::TicksSince(uint64_t nowNs) const {
    if (nowNs <= startNs_) return ticksBefore_;
    // A 128-bit product, because at the default 100 MHz bus a 64-bit one would overflow after
    // about three minutes.
    unsigned __int128 ticks = static_cast<unsigned __int128>(nowNs - startNs_) *
                              static_cast<unsigned __int128>(std::llround(busHz_));
    return ticksBefore_ + static_cast<uint64_t>(ticks / (1000000000ull * Divider(divideConfig_)));
}

// Periodic hardware, or the operating system's interrupt re-arming a one-shot timer.
bool ApicTimer::Reloads() const {
    if ((lvt_ & kLvtModeMask) == kLvtPeriodic) return true;
    return osTick_ != 0 && (lvt_ & (kLvtMasked | kLvtModeMask)) == 0;
}

uint32_t ApicTimer::CountWhileReloading(uint64_t nowNs) const {
    // With initial 1000 and 2500 ticks elapsed this gives 1000 - 500 = 500; at an exact multiple
    // it reads the initial count, not 0.
    return initial_ - static_cast<uint32_t>(TicksSince(nowNs) % initial_);
}

uint32_t ApicTimer::CurrentCount(uint64_t nowNs) const {
    if (initial_ == 0) return 0;
    if ((lvt_ & kLvtModeMask) != kLvtPeriodic && Reloads() && !InterruptsEnabled()) {
        // No interrupt, no re-arming: the count from the moment they went off runs out.
        uint64_t offNs = nowNs < interruptsOffNs_ ? nowNs : interruptsOffNs_;
        uint64_t atOff = CountWhileReloading(offNs);
        uint64_t since = TicksSince(nowNs) - TicksSince(offNs);
        return since >= atOff ? 0 : static_cast<uint32_t>(atOff - since);
    }
    if (Reloads()) return CountWhileReloading(nowNs);
    uint64_t ticks = TicksSince(nowNs);
    return ticks >= initial_ ? 0 : initial_ - static_cast<uint32_t>(ticks);
}

void ApicTimer::StartOsTick(uint64_t nowNs, uint32_t count) {
    osTick_ = count;
    if (count != 0) WriteInitialCount(nowNs, count);
}

void ApicTimer::SetInterruptsEnabled(uint64_t nowNs, bool enabled) {
    if (enabled == InterruptsEnabled()) return;
    if (!enabled) {
        interruptsOffNs_ = nowNs;
        return;
    }
    // The interrupt that came due meanwhile is taken now and re-arms the timer.
    bool ranOut = Reloads() && initial_ != 0 && CurrentCount(nowNs) == 0;
    interruptsOffNs_ = kInterruptsOn;
    if (ranOut) WriteInitialCount(nowNs, osTick_);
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
