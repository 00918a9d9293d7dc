// AMD family 11h (Turion X2 Ultra, Athlon X2 and Sempron mobile): P-state multipliers and
// voltages, the power rating and the names.
#pragma once

#include "amd/amd_northbridge_cpu_hardware_provider.h"

class AmdK11CpuHardwareProvider : public AmdNorthbridgeCpuHardwareProvider {
public:
    AmdK11CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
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
