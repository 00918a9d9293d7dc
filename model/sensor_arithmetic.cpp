/*
 * Converts raw counter and clock readings into sensor values; each function is a pure calculation
 * with no shared state.
 */
#include "model/sensor_arithmetic.h"

#include <algorithm>

namespace ardentis {
namespace {

constexpr double kMilliPerUnit = 1000.0;
constexpr double kHzPerMHzPerThousandth = 1000.0;  // ratio x 1000 times MHz, times this, is Hz

}  // namespace

int64_t MilliwattsFromEnergy(uint64_t delta, uint32_t unitDivisor, double seconds) {
    // Example: a delta of 16384 with a divisor of 16384 is 1 J, so over 0.5 s the result is 2000
    // mW.
    const double joules = static_cast<double>(delta) / unitDivisor;
    return static_cast<int64_t>(kMilliPerUnit * joules / seconds);
}

int64_t CoreClockFromRatio(int64_t ratioThousandths, float busClockMHz) {
    // Example: ratio 36000 times 100.0 MHz gives 3600000, which is 3600 MHz in thousandths; the
    // product is computed in float.
    return static_cast<int64_t>(static_cast<float>(ratioThousandths) * busClockMHz);
}

float BusClockFromProcessorClock(float processorClockMHz, int64_t baseRatioThousandths) {
    if (baseRatioThousandths == 0) {
        return 0.0f;
    }
    // Example: 3600 MHz with base ratio 36000 gives 100 MHz.
    return processorClockMHz * 1000.0f / static_cast<float>(baseRatioThousandths);
}

int64_t EffectiveClockFromCounters(double referenceDelta, double coreDelta, double seconds,
                                   int64_t baseRatioThousandths, float busClockMHz) {
    // Base clock in Hz: ratio 36000 x 1000 x 100 MHz = 3.6e9 Hz.
    const double baseHz = static_cast<double>(baseRatioThousandths) * kHzPerMHzPerThousandth * busClockMHz;
    const double activeHz = baseHz * coreDelta / referenceDelta;
    // referenceDelta/seconds is the reference counter's rate; dividing it by baseHz gives the
    // running share, capped at 1.
    const double share = std::min(referenceDelta / seconds / baseHz, 1.0);
    // Dividing Hz by 1000 yields MHz x 1000.
    return static_cast<int64_t>(activeHz * share / kMilliPerUnit);
}

}  // namespace ardentis
