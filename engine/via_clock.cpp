// CVIA's clocks: the current multiplier and the ClockInfo record the hardware model reads.
#include "engine/via.h"

#include "engine/via_clock_rules.h"
#include "engine/via_registers.h"

using namespace ardentis::via;

namespace {

// Window of the bus-clock measurement GetClockInfo makes when the pass left none.
constexpr uint32_t kClockInfoBusClockWindowUs = 100000;
// The front-side bus of the C7 and Nano transfers four times per clock.
constexpr uint32_t kQuadPumpedLinkFactor = 4;
constexpr uint32_t kSingleLinkFactor = 1;
constexpr unsigned kHalfMultiplierShift = 1;

}  // namespace

float CVIA::GetCurrentMultiplier(int index) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    const ViaThreadRecord& r = records[index];
    const uint32_t signature = r.signature;
    if (signature >= kSigC7Model10) {
        // The C7 and the Nano report their current multiplier code in the performance status
        // (on the C7 of model 10 every pass copies it from CPUID 0xC0000002). Before the first
        // full pass sets it the divisor is 0; no multiplier is known yet.
        if (r.multiplierDivisor == 0) {
            return 0.0f;
        }
        return static_cast<float>(kPerfStatusLoMultiplier.Of(r.perfStatus.eax)) /
               static_cast<float>(r.multiplierDivisor);
    }
    if (signature >= kSigC3Samuel && signature <= kSigC3Nehemiah) {
        return C3Multiplier(signature, r.powerOnConfigMsr.eax);
    }
    if (signature < kSigC3Samuel) {
        return WinChipMultiplier(r.msr147.eax, r.msr10A.eax);
    }
    return 0.0f;
}

ClockInfo CVIA::GetClockInfo(int index) {
    if (!IsValidThread(index)) {
        return ClockInfo{};
    }
    float m = GetCurrentMultiplier(index);
    float bus = busClock;
    if (bus == 0.0f && m > 0.0f) {
        bus = GetBusClock(kClockInfoBusClockWindowUs);
        if (bus == 0.0f) {
            measuredClock = MeasureCpuClock(&timer, true);
            const float maxMultiplier = states[index].clockBlock.maxMultiplier;
            bus = measuredClock / (maxMultiplier != 0.0f ? maxMultiplier : m);
        }
        busClock = bus;
    }
    if (m == 0.0f) {
        if (measuredClock == 0.0f) {
            measuredClock = MeasureCpuClock(&timer, true);
        }
        if (bus == 0.0f) {
            bus = GetBusClock(kClockInfoBusClockWindowUs);
            busClock = bus;
        }
        if (bus > 0.0f) {
            m = RoundMultiplier(kHalfMultiplierShift, measuredClock / bus);
        }
    }
    ClockInfo info;
    if (bus > 0.0f && m > 0.0f) {
        info = states[index].clockBlock;
        info.multiplier = m;
        info.busClock = bus;
        info.frequency = bus * m;
    } else {
        info.frequency = measuredClock;
    }
    info.linkType = 0;
    info.linkFactor = records[index].signature < kSigC7Model10 ? kSingleLinkFactor : kQuadPumpedLinkFactor;
    info.linkClock = static_cast<float>(info.linkFactor) * info.busClock;
    return info;
}

ClockInfo CVIA::GetClockInfoRaw(int index) { return IsValidThread(index) ? states[index].clockBlock : ClockInfo{}; }
