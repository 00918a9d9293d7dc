/*
 * Keeps three counter readings (start, stop, last) and turns counter differences into seconds with
 * frequency; subclasses supply ReadCount and, for narrow counters, TicksBetween.
 */
#include "platform/counting_timer.h"

// A timer not marked available never calls ReadCount, so every read fails.
bool CCountingTimer::ReadIfAvailable(uint64_t* count) { return available && ReadCount(count); }

bool CCountingTimer::Start() {
    uint64_t count = 0;
    if (!ReadIfAvailable(&count)) {
        return false;
    }
    startCount = stopCount = lastCount = count;
    return true;
}

bool CCountingTimer::Stop() {
    uint64_t count = 0;
    if (!ReadIfAvailable(&count)) {
        return false;
    }
    stopCount = lastCount = count;
    return true;
}

uint64_t CCountingTimer::GetDelta() {
    uint64_t count = 0;
    if (!ReadIfAvailable(&count)) {
        return 0;
    }
    // Measured from lastCount, which Start, Stop and each GetDelta move forward, so successive
    // calls cover adjacent intervals; a failed read returns 0 and leaves lastCount.
    const uint64_t delta = TicksBetween(lastCount, count);
    lastCount = count;
    return delta;
}

uint64_t CCountingTimer::TicksBetween(uint64_t last, uint64_t current) { return current - last; }

// A timer without a frequency cannot time anything: it converts every count to 0.0 seconds
// rather than dividing by zero.
double CCountingTimer::ToSeconds(uint64_t ticks) {
    if (!available || frequency == 0) {
        return 0.0;
    }
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

double CCountingTimer::GetDeltaSeconds() { return ToSeconds(GetDelta()); }

uint64_t CCountingTimer::GetLastCount() { return lastCount; }

uint64_t CCountingTimer::GetFrequency() { return frequency; }
