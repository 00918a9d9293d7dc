// The arithmetic behind the clock and power sensors: each function turns raw readings into
// one quantity in the unit its name gives.
#pragma once

#include <cstdint>

namespace ardentis {

// Energy-status counters are 32 bits wide: a reading below the previous one has wrapped.
inline constexpr uint64_t kEnergyCounterSpan = uint64_t{1} << 32;

// Counter steps between two readings of an energy-status register.
constexpr uint64_t EnergyCounterDelta(uint64_t lastRaw, uint64_t raw) {
    return raw < lastRaw ? raw - lastRaw + kEnergyCounterSpan : raw - lastRaw;
}

// Counter steps per joule from an energy unit field (a power of two: 2^exponent).
constexpr uint32_t EnergyUnitDivisor(uint32_t exponent) {
    return uint32_t{1} << (exponent & 0x1F);
}

// Milliwatts drawn while the counter advanced delta steps of 1/unitDivisor J in seconds.
// Callers pass a non-zero divisor and positive seconds.
int64_t MilliwattsFromEnergy(uint64_t delta, uint32_t unitDivisor, double seconds);

// Core clock in MHz x 1000 from the multiplier x 1000 and the bus clock in MHz.
int64_t CoreClockFromRatio(int64_t ratioThousandths, float busClockMHz);

// Bus clock in MHz from the processor clock (MHz) and the base multiplier x 1000; 0 without
// a multiplier.
float BusClockFromProcessorClock(float processorClockMHz, int64_t baseRatioThousandths);

// Average clock in MHz x 1000 over an interval of seconds in which the unhalted-reference
// counter advanced referenceDelta (> 0) and the unhalted-core counter coreDelta: the clock
// while running, scaled by the share of the interval the core was running (at most all of it).
int64_t EffectiveClockFromCounters(double referenceDelta, double coreDelta, double seconds,
                                   int64_t baseRatioThousandths, float busClockMHz);

}  // namespace ardentis
