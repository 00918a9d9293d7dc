/*
 * Halves the bus clock that the common provider measures: a measured 200 MHz is reported as 100
 * MHz.
 */
#include "amd/amd_apu_system_bus_provider.h"

namespace {

constexpr float kApicTimerPerReference = 0.5f;

}  // namespace

AmdApuSystemBusProvider::AmdApuSystemBusProvider(bool waitOnTimer, IKernelMode* kernel)
    : SystemBusProvider(false, waitOnTimer, kernel) {}

float AmdApuSystemBusProvider::GetBusClock() { return SystemBusProvider::GetBusClock() * kApicTimerPerReference; }
