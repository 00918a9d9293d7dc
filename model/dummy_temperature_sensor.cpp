/*
 * Makes a placeholder core temperature sensor that is unavailable from construction. Its reading
 * and every warning check return false, so its value is never set.
 */
#include "model/dummy_temperature_sensor.h"

#include "model/format_string.h"
#include "model/sensor_kinds.h"

namespace {

std::string Name(int corePosition) {
    std::string name;
    // FormatString fills the local and returns a reference to it, which the return copies out.
    return FormatString(name, "Core #%d Temperature", corePosition);
}

}  // namespace

DummyTemperatureSensor::DummyTemperatureSensor(int corePosition)
    : SensorTemperature(Name(corePosition), SensorKind::TemperatureCore) {
    available = false;
}

bool DummyTemperatureSensor::Read(IKernelMode*) { return false; }

bool DummyTemperatureSensor::IsThrottling() { return false; }

bool DummyTemperatureSensor::IsCritical() { return false; }

bool DummyTemperatureSensor::HasWarning() { return false; }
