// "Bus Frequency (Bclk)": the bus provider's last measurement, MHz x 1000.
#pragma once

#include "model/sensor_types.h"

#include <memory>

class SystemBusProvider;

class BusFrequencySensor : public SensorFrequency {
public:
    explicit BusFrequencySensor(std::shared_ptr<SystemBusProvider> busProvider);
    // False unless the clock is positive.
    bool Read(IKernelMode* kernel) override;

private:
    std::shared_ptr<SystemBusProvider> busProvider;
};
