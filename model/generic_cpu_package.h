// A package of the generic system: register providers for the register dump, the bus clock,
// and the CPUID and name properties; its threads get no sensors.
#pragma once

#include "model/cpu_package.h"

class GenericCpuPackage : public CpuPackage {
public:
    // position: the package's place in the topology index, which is also its source.
    GenericCpuPackage(int position, const CpuIdentification* cpuId, IKernelMode* kernel = nullptr,
                      std::shared_ptr<CThreadIndex> topology = nullptr);

    void Update(IKernelMode* kernel) override;
    std::string FormatName(const std::string& brand) override;
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;
};
