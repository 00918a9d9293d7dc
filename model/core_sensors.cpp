/*
 * Provides three per-core sensors. Each Read takes one value from the core's register provider and
 * returns false when that value is zero or not positive. The frequency sensor combines the current
 * multiplier with the bus provider's clock.
 */
#include "model/core_sensors.h"

#include "model/cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/sensor_arithmetic.h"
#include "model/sensor_kinds.h"
#include "model/system_bus_provider.h"

namespace {

// The format "Core #%d VID" with position 3 gives "Core #3 VID".
std::string CoreName(const char* format, int corePosition) {
    std::string name;
    return FormatString(name, format, corePosition);
}

}  // namespace

CoreVoltageSensor::CoreVoltageSensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider)
    : SensorVoltage(CoreName("Core #%d VID", corePosition), SensorKind::VoltageCore), provider(std::move(provider)) {}

bool CoreVoltageSensor::Read(IKernelMode*) {
    value = provider->GetCoreVoltage();
    // A zero voltage counts as no answer, so a reading that returns true is never zero.
    return value != 0;
}

CoreRatioSensor::CoreRatioSensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider)
    : SensorRatio(CoreName("Core #%d Multiplier", corePosition), SensorKind::RatioCore), provider(std::move(provider)) {}

bool CoreRatioSensor::Read(IKernelMode*) {
    value = provider->GetCoreRatio();
    return value != 0;
}

CoreFrequencySensor::CoreFrequencySensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider,
                                         std::shared_ptr<SystemBusProvider> busProvider)
    : SensorFrequency(CoreName("Core #%d Instantaneous Frequency", corePosition), SensorKind::FrequencyCore),
      provider(std::move(provider)),
      busProvider(std::move(busProvider)) {}

bool CoreFrequencySensor::Read(IKernelMode*) {
    value = ardentis::CoreClockFromRatio(provider->GetCoreRatio(), busProvider->GetBusClock());
    // The value is stored even when it is not positive; only the return value marks it as
    // unusable.
    return value > 0;
}
