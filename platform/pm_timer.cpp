/*
 * Reads the ACPI PM counter through the kernel client, masked to its 24 bits, and counts ticks
 * across its wrap for the CCountingTimer base.
 */
#include "platform/pm_timer.h"

#include "platform/kernel_mode.h"

namespace {

constexpr uint64_t kPmTimerFrequencyHz = 3579545;
constexpr uint32_t kPmTimerBits = 24;
constexpr uint64_t kPmTimerModulus = uint64_t{1} << kPmTimerBits;
constexpr uint64_t kPmTimerMask = kPmTimerModulus - 1;

}  // namespace

CPmTimer::CPmTimer(IKernelMode* kernel) : CCountingTimer("PM"), kernel(kernel) {}

bool CPmTimer::Init() {
    uint64_t count = 0;
    available = ReadCount(&count);
    // The frequency is fixed by the ACPI standard, so it is set even when no reading works.
    frequency = kPmTimerFrequencyHz;
    return available;
}

bool CPmTimer::ReadCount(uint64_t* count) {
    if (kernel == nullptr) {
        return false;
    }
    const TimerReading reading = kernel->ReadPmTimer();
    if (!reading.valid) {
        return false;
    }
    *count = reading.count & kPmTimerMask;
    return true;
}

// Wrap example: last 16777200 and current 16 give 16777216 + 16 - 16777200 = 32 ticks.
uint64_t CPmTimer::TicksBetween(uint64_t last, uint64_t current) {
    return current < last ? kPmTimerModulus + current - last : current - last;
}

uint32_t CPmTimer::GetCounterBits() { return kPmTimerBits; }
