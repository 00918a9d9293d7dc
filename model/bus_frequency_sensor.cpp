/*
 * Reports the bus provider's latest bus clock, converted from MHz to thousandths of a MHz.
 */
#include "model/bus_frequency_sensor.h"

#include "model/sensor_kinds.h"
#include "model/system_bus_provider.h"

BusFrequencySensor::BusFrequencySensor(std::shared_ptr<SystemBusProvider> busProvider)
    : SensorFrequency("Bus Frequency (Bclk)", SensorKind::FrequencyBus), busProvider(std::move(busProvider)) {}

bool BusFrequencySensor::Read(IKernelMode*) {
    // The float product is cut toward zero, so a clock of 99.9999 MHz gives 99999.
    value = static_cast<int64_t>(busProvider->GetBusClock() * 1000.0f);
    return value > 0;
}
