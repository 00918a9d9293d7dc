/*
 * Defines the typed sensor bases. Each category constructor passes its fixed InfoFieldType to
 * TypedSensor, and Update forwards to the concrete sensor's Read.
 */
#include "model/sensor_types.h"

#include <utility>

TypedSensor::TypedSensor(std::string name, const InfoFieldType* type, int kind)
    : Sensor(std::move(name), type), kind(kind) {}

int TypedSensor::GetKind() const { return kind; }

bool TypedSensor::Update(IKernelMode* kernel) {
    // Stored before returning, so IsAvailable and GetReading reflect the latest Read even when the
    // caller ignores the result.
    available = Read(kernel);
    return available;
}

// The constructors below differ only in the category they pass; the kind comes from the creator.
SensorTemperature::SensorTemperature(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Temperature, kind) {}

SensorPower::SensorPower(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Power, kind) {}

SensorUtilization::SensorUtilization(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Utilization, kind) {}

SensorVoltage::SensorVoltage(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Voltage, kind) {}

SensorFrequency::SensorFrequency(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Frequency, kind) {}

SensorRatio::SensorRatio(std::string name, int kind)
    : TypedSensor(std::move(name), &InfoFieldType::Ratio, kind) {}
