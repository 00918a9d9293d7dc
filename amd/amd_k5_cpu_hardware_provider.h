// AMD K5 (family 5, models 0 to 5): names only; no multiplier or voltage registers.
#pragma once

#include "model/cpu_hardware_provider.h"

class AmdK5CpuHardwareProvider : public CpuHardwareProvider {
public:
    explicit AmdK5CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel = nullptr);

    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    const std::string& GetName() override;  // the brand string, or the family's name
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;
};
