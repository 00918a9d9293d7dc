// AMD family 10h (Phenom, Phenom II, Athlon II, Opteron 2300 to 6100): P-state multipliers
// and voltages, the package power rating, and the names of the K10 dies.
#pragma once

#include "amd/amd_northbridge_cpu_hardware_provider.h"

class AmdK10CpuHardwareProvider : public AmdNorthbridgeCpuHardwareProvider {
public:
    AmdK10CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                              IKernelMode* kernel = nullptr);

    bool Initialize() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;
};
