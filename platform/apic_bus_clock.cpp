/*
 * Returns the kernel's APIC-timer bus clock, or 0 when there is no kernel or when running under a
 * hypervisor.
 */
#include "platform/apic_bus_clock.h"

#include "platform/cpuid_leaves.h"
#include "platform/kernel_mode.h"

namespace ardentis {

float MeasureBusClockOnApicTimer(IKernelMode* kernel, uint32_t windowUs) {
    if (kernel == nullptr) {
        return 0.0f;
    }
    CpuRegisters features{};
    // If the CPUID query fails, the hypervisor bit goes unchecked and the measurement still runs.
    if (kernel->Cpuid(0, &features, cpuid::kLeafFeatures, 0) && (features.ecx & cpuid::kFeaturesEcxHypervisor) != 0) {
        return 0.0f;
    }
    return kernel->GetBaseClock(windowUs);
}

}  // namespace ardentis
