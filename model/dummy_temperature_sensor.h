// "Core #c Temperature" for a core whose temperature cannot be read: never available (its
// value stays 0), never warns.
#pragma once

#include "model/sensor_types.h"

class DummyTemperatureSensor : public SensorTemperature {
public:
    explicit DummyTemperatureSensor(int corePosition);
    bool Read(IKernelMode* kernel) override;  // false, value unchanged
    bool IsThrottling() override;
    bool IsCritical() override;
    bool HasWarning() override;
};
