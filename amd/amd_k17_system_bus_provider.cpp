#include "amd/amd_k17_system_bus_provider.h"

namespace {

// A measurement between these (MHz) is the 25 MHz reference clock of the 100 MHz bus.
constexpr float kReferenceLow = 23.0f;
constexpr float kReferenceHigh = 28.0f;
constexpr float kBusPerReference = 4.0f;

}  // namespace

AmdK17SystemBusProvider::AmdK17SystemBusProvider(IKernelMode* kernel) : SystemBusProvider(false, false, kernel) {}

float AmdK17SystemBusProvider::GetBusClock() {
    const float measured = SystemBusProvider::GetBusClock();
    if (measured > kReferenceLow && measured < kReferenceHigh) {
        return kBusPerReference * measured;
    }
    return measured;
}
