// The timer of one local APIC: counts down from its initial count at bus clock / divider,
// stops at 0 in one-shot mode and reloads in periodic mode. With an operating-system tick,
// the one-shot timer belongs to a simulated kernel whose timer interrupt re-arms it with the
// tick's count whenever it runs out while the processor's interrupts are on; with them off
// the timer runs out and stays at 0 until they are back on (then the interrupt re-arms it).
#pragma once

#include <cstdint>

namespace sim {

class ApicTimer {
public:
    static constexpr uint32_t kLvtMasked = 1u << 16;
    static constexpr uint32_t kLvtModeMask = 3u << 17;
    static constexpr uint32_t kLvtPeriodic = 1u << 17;

    void SetBusHz(double hz) { busHz_ = hz; }

    uint32_t Lvt() const { return lvt_; }
    uint32_t InitialCount() const { return initial_; }
    uint32_t DivideConfig() const { return divideConfig_; }
    uint32_t CurrentCount(uint64_t nowNs) const;

    void WriteLvt(uint32_t value) { lvt_ = value; }
    // Writing the initial count (re)starts the count-down.
    void WriteInitialCount(uint64_t nowNs, uint32_t value);
    void WriteDivideConfig(uint64_t nowNs, uint32_t value);

    // The operating system's tick in timer ticks (0 = none): starts the timer from it now.
    void StartOsTick(uint64_t nowNs, uint32_t count);
    bool InterruptsEnabled() const { return interruptsOffNs_ == kInterruptsOn; }
    void SetInterruptsEnabled(uint64_t nowNs, bool enabled);

    // The divisor a divide configuration selects (bits 0, 1 and 3).
    static uint32_t Divider(uint32_t divideConfig);

private:
    static constexpr uint64_t kInterruptsOn = ~0ull;

    uint64_t TicksSince(uint64_t nowNs) const;
    bool Reloads() const;
    uint32_t CountWhileReloading(uint64_t nowNs) const;

    double busHz_ = 100e6;
    uint32_t lvt_ = kLvtMasked;
    uint32_t initial_ = 0;
    uint32_t divideConfig_ = 0;
    uint64_t startNs_ = 0;
    uint64_t ticksBefore_ = 0;  // ticks counted before the last divider change
    uint32_t osTick_ = 0;
    uint64_t interruptsOffNs_ = kInterruptsOn;  // when the processor's interrupts went off
};

}  // namespace sim
