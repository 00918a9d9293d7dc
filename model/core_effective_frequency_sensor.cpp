/*
 * Measures one logical processor's effective clock from how far two cached counters advanced
 * between readings, scaled by the base multiplier and the bus clock. Start takes the first counter
 * pair and the base multiplier, then starts the timer. Each later Read moves the last pair into
 * the previous pair and works from the differences and the timer's elapsed seconds. The counters
 * come only from the provider's cache, so they are as fresh as its last register refresh.
 */
#include "model/core_effective_frequency_sensor.h"

#include "model/cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/sensor_arithmetic.h"
#include "model/sensor_kinds.h"
#include "model/system_bus_provider.h"
#include "platform/optimal_hw_timer.h"

namespace {

// Core 2 and thread 1 give "Core #2 Thread #1 Effective Frequency".
std::string Name(int coreNumber, int threadNumber) {
    std::string name;
    return FormatString(name, "Core #%d Thread #%d Effective Frequency", coreNumber, threadNumber);
}

}  // namespace

// Members are initialized in declaration order, so the default timer is built from the provider
// member and not from the parameter, which has already been moved from.
CoreEffectiveFrequencySensor::CoreEffectiveFrequencySensor(int coreNumber, int threadNumber,
                                                           std::shared_ptr<CpuHardwareProvider> provider,
                                                           std::shared_ptr<SystemBusProvider> busProvider,
                                                           uint32_t referenceCounter, uint32_t coreCounter,
                                                           std::shared_ptr<IHwTimer> timer)
    : SensorFrequency(Name(coreNumber, threadNumber), SensorKind::FrequencyCoreEffective),
      provider(std::move(provider)),
      busProvider(std::move(busProvider)),
      referenceCounter(referenceCounter),
      coreCounter(coreCounter),
      timer(timer ? std::move(timer) : std::make_shared<OptimalHwTimer>(this->provider->GetKernel())) {}

bool CoreEffectiveFrequencySensor::Start() {
    bool ok = false;
    if (ReadCounters(lastReference, lastCore)) {
        baseRatio = provider->GetBaseRatio();
        // The checks short-circuit: the timer is initialized only when a base multiplier exists,
        // and the first update runs only after the timer initialized.
        ok = baseRatio > 0 && timer->Init() && Update(nullptr);
        if (ok) {
            timer->Start();
        }
    }
    // After a failed Start the sensor stays invalid, so every Read returns false without reading
    // the counters.
    valid = ok;
    return ok;
}

bool CoreEffectiveFrequencySensor::Read(IKernelMode*) {
    if (!valid) {
        return false;
    }
    uint64_t reference = 0;
    uint64_t core = 0;
    if (!ReadCounters(reference, core)) {
        return false;
    }
    previousReference = lastReference;
    previousCore = lastCore;
    lastReference = reference;
    lastCore = core;
    const double seconds = timer->GetDeltaSeconds();
    // Equal reference counts mean no unhalted time passed; the value then keeps its previous
    // reading while Read still returns true.
    if (seconds > 0.0 && previousReference < lastReference && previousCore <= lastCore) {
        value = ardentis::EffectiveClockFromCounters(static_cast<double>(lastReference - previousReference),
                                                     static_cast<double>(lastCore - previousCore), seconds,
                                                     baseRatio, busProvider->GetBusClock());
    }
    return true;
}

bool CoreEffectiveFrequencySensor::ReadCounters(uint64_t& reference, uint64_t& core) const {
    // The core counter is not read when the reference counter is missing from the cache.
    return provider->GetMsr(referenceCounter, reference) && provider->GetMsr(coreCounter, core);
}
