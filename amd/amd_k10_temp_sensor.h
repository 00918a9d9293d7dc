// The temperature (Tctl) of one node of a family 10h to 16h processor: F3xA4, with the
// thermal trip flags of F3xE4.
#pragma once

#include "model/sensor_types.h"
#include "platform/kernel_mode.h"

class AmdK10TempSensor : public virtual SensorTemperature {
public:
    // "Tctl #node Temperature"; function3: the node's function 3.
    AmdK10TempSensor(int node, const PciConfigRequest& function3);

    // False, keeping the last value, when F3xA4 cannot be read or reads all ones.
    bool Read(IKernelMode* kernel) override;
    bool IsThrottling() override;
    bool IsCritical() override;
    bool HasWarning() override;

private:
    PciConfigRequest address;
    bool critical = false;
    bool warning = false;
};
