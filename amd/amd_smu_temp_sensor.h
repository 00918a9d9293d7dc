// Base of the temperatures an AMD SMU node keeps in its cached SMN registers.
#pragma once

#include "amd/amd_cpu_node.h"
#include "model/sensor_types.h"

#include <memory>
#include <string>

class AmdSmuTempSensor : public SensorTemperature {
public:
    AmdSmuTempSensor(int kind, std::string name, std::shared_ptr<AmdCpuNode> node);

    bool IsThrottling() override { return false; }
    bool IsCritical() override { return critical; }
    bool HasWarning() override { return warning; }

    const std::shared_ptr<AmdCpuNode>& GetNode() const { return node; }

protected:
    // Critical (bit 1) and warning (bit 3) of a thermal trip status dword.
    void TakeTripStatus(uint32_t status);

    bool critical = false;
    bool warning = false;
    std::shared_ptr<AmdCpuNode> node;
};
