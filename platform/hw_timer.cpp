/*
 * Holds the timer code shared by every reference timer: elapsed ticks, a calibration that checks
 * the counter moves, and frequency text.
 */
#include "platform/hw_timer.h"

#include <unistd.h>

#include <cstdio>

namespace {

const char* const kFrequencyUnits[] = {"Hz", "KHz", "MHz", "GHz"};
constexpr int kLastFrequencyUnit = 3;
constexpr unsigned kCalibrationSleepUs = 1000;

}  // namespace

uint64_t IHwTimer::GetElapsedTicks() { return stopCount - startCount; }

bool IHwTimer::Calibrate() {
    valid = false;
    if (Init()) {
        Start();
        usleep(kCalibrationSleepUs);
        // Calibration passes only if the count moved across a 1 ms sleep. The counts are then
        // cleared for the next measurement.
        valid = GetDelta() != 0;
        Stop();
        Reset();
    }
    return valid;
}

std::string IHwTimer::GetFrequencyText() {
    double frequency = static_cast<double>(GetFrequency());
    int unit = 0;
    // For example, 3580000 Hz becomes 3580 and then 3.58, which prints as "3.580 MHz".
    while (frequency > 1000.0 && unit < kLastFrequencyUnit) {
        frequency /= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %s", frequency, kFrequencyUnits[unit]);
    frequencyText = text;
    return frequencyText;
}

void IHwTimer::Reset() { startCount = stopCount = lastCount = 0; }
