#include "amd/amd_smu_temp_sensor.h"

#include "amd/amd_cpu_node.h"

AmdSmuTempSensor::AmdSmuTempSensor(int kind, std::string name, std::shared_ptr<AmdCpuNode> node)
    : SensorTemperature(std::move(name), kind), node(std::move(node)) {}

bool AmdSmuTempSensor::IsThrottling() { return false; }

bool AmdSmuTempSensor::IsCritical() { return critical; }

bool AmdSmuTempSensor::HasWarning() { return warning; }
