/*
 * Wraps the driver's HPET reading as a counting timer. Init takes one reading to learn
 * availability and frequency, and every count read asks the driver again.
 */
#include "platform/hpet_timer.h"

#include "platform/kernel_mode.h"

namespace {

constexpr uint32_t kHpetCounterBits = 64;

}  // namespace

CHpetTimer::CHpetTimer(IKernelMode* kernel) : CCountingTimer("HPET"), kernel(kernel) {}

bool CHpetTimer::Init() {
    // Cleared first, so a failed or kernel-less Init cannot keep an earlier result.
    available = false;
    frequency = 0;
    if (kernel != nullptr) {
        const TimerReading reading = kernel->ReadHpetTimer();
        available = reading.valid;
        frequency = available ? reading.frequencyHz : 0;
    }
    return available;
}

bool CHpetTimer::ReadCount(uint64_t* count) {
    if (kernel == nullptr) {
        return false;
    }
    const TimerReading reading = kernel->ReadHpetTimer();
    if (!reading.valid) {
        return false;
    }
    *count = reading.count;
    return true;
}

uint32_t CHpetTimer::GetCounterBits() { return kHpetCounterBits; }
