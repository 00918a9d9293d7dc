// Common part of the temperature sensors that read an SMU node's cached SMN registers instead
// of the hardware: the node, and the critical and warning flags of the last reading.
#pragma once

#include "model/sensor_types.h"

#include <memory>
#include <string>

class AmdCpuNode;

class AmdSmuTempSensor : public SensorTemperature {
public:
    AmdSmuTempSensor(int kind, std::string name, std::shared_ptr<AmdCpuNode> node);

    bool IsThrottling() override;
    bool IsCritical() override;
    bool HasWarning() override;

protected:
    bool critical = false;
    bool warning = false;
    std::shared_ptr<AmdCpuNode> node;
};
