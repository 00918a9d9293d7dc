// A package of families below 0Fh (K5, K6, K7), found through the MP table's processors.
#pragma once

#include "model/cpu_package.h"

class AmdLegacyPackage : public CpuPackage {
public:
    AmdLegacyPackage(int packageNumber, const CpuIdentification* cpuId, bool legacyTopology,
                     IKernelMode* kernel = nullptr, std::shared_ptr<CThreadIndex> topology = nullptr);

    // The brand string unchanged.
    std::string FormatName(const std::string& brand) override;
    void Update(IKernelMode* kernel) override;
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;
};
