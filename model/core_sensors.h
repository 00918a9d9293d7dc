// Per-core sensors that read one value of the core's register provider: VID, multiplier and
// the clock that multiplier gives on the bus clock.
#pragma once

#include "model/sensor_types.h"

#include <memory>

class CpuHardwareProvider;
class SystemBusProvider;

// "Core #c VID", microvolts.
class CoreVoltageSensor : public SensorVoltage {
public:
    CoreVoltageSensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider);
    // False when the provider knows no voltage.
    bool Read(IKernelMode* kernel) override;

private:
    std::shared_ptr<CpuHardwareProvider> provider;
};

// "Core #c Multiplier", multiplier x 1000.
class CoreRatioSensor : public SensorRatio {
public:
    CoreRatioSensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider);
    // False when the provider knows no multiplier.
    bool Read(IKernelMode* kernel) override;

private:
    std::shared_ptr<CpuHardwareProvider> provider;
};

// "Core #c Instantaneous Frequency": multiplier times bus clock, MHz x 1000.
class CoreFrequencySensor : public SensorFrequency {
public:
    CoreFrequencySensor(int corePosition, std::shared_ptr<CpuHardwareProvider> provider,
                        std::shared_ptr<SystemBusProvider> busProvider);
    // False unless the clock is positive.
    bool Read(IKernelMode* kernel) override;

private:
    std::shared_ptr<CpuHardwareProvider> provider;
    std::shared_ptr<SystemBusProvider> busProvider;
};
