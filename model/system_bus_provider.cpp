/*
 * Finds the bus clock. Update first tries the APIC timer measurement; when that gives 0, it
 * divides a measured processor clock by the provider's base multiplier. GetBusClock returns the
 * last result.
 */
#include "model/system_bus_provider.h"

#include "model/cpu_hardware_provider.h"
#include "model/sensor_arithmetic.h"
#include "platform/apic_bus_clock.h"
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"
#include "platform/measure_cpu_clock.h"

namespace {

constexpr uint32_t kBaseClockWindowUs = 5000;

}  // namespace

SystemBusProvider::SystemBusProvider(bool skipMeasurement, bool waitOnTimer, IKernelMode* kernel)
    : kernel(ardentis::KernelOrProcess(kernel)),
      skipMeasurement(skipMeasurement),
      waitOnTimer(waitOnTimer),
      timer(this->kernel) {
    // The timer is set up once; if that fails, the processor-clock fallback is never taken.
    timerSelected = timer.Init();
}

SystemBusProvider::~SystemBusProvider() = default;

void SystemBusProvider::Update(const std::shared_ptr<CpuHardwareProvider>& provider) {
    // With skipMeasurement but no provider, the APIC measurement still runs, because there would
    // be no fallback.
    if (skipMeasurement && provider) {
        busClock = 0.0f;
    } else {
        busClock = ardentis::MeasureBusClockOnApicTimer(kernel, kBaseClockWindowUs);
    }
    if (busClock == 0.0f && provider) {
        const int64_t ratio = provider->GetBaseRatio();
        // Example: a processor clock of 3600 MHz with base ratio 36000 gives 100 MHz.
        if (ratio != 0 && timerSelected) {
            busClock = ardentis::BusClockFromProcessorClock(MeasureProcessorClock(), ratio);
        }
    }
}

float SystemBusProvider::GetBusClock() {
    return busClock;
}

float SystemBusProvider::MeasureProcessorClock() {
    return MeasureCpuClock(&timer, waitOnTimer);
}
