// A package of family 0Fh (K8): every logical processor is its own core.
#pragma once

#include "amd/amd_cpu_package.h"

class SensorTemperature;

class AmdK8Package : public AmdCpuPackage {
public:
    using AmdCpuPackage::AmdCpuPackage;

    void Update(IKernelMode* kernel) override;
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;

private:
    void CreateTemperatureSensors();
    static void AttachTemperature(Block<Thread>& core, const std::shared_ptr<SensorTemperature>& sensor);
};
