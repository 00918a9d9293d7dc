// The core temperature of a family 0Fh processor: F3xE4 of node 0 reports the core and
// sensor that the last write to it selected, so every reading first writes the selection.
// Callers hold "Access_PCI" around Update, as the package refresh does.
#pragma once

#include "model/cpu_identification.h"
#include "model/sensor_types.h"
#include "platform/kernel_mode.h"

#include <cstdint>

class AmdK8TempSensor : public SensorTemperature {
public:
    // function3: node 0's function 3 (its offset is replaced by F3xE4 on every use).
    // coreSelector: 0 or 1, or -1 on a single-core package ("Core Temperature").
    AmdK8TempSensor(const PciConfigRequest& function3, const CpuIdentification* cpuId, int8_t coreSelector);

    // False, keeping the last value, when a PCI access fails or the sensor is not ready
    // (temperature byte 0xFF).
    bool Read(IKernelMode* kernel) override;
    bool IsThrottling() override;
    bool IsCritical() override;
    bool HasWarning() override;

private:
    PciConfigRequest address;
    const CpuIdentification* cpuId;
    int8_t coreSelector;
    bool critical = false;
    bool warning = false;
};
