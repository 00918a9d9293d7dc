// AMD K6 family (family 5, model 6 and above): the multiplier of the K6-2+/K6-III+ state
// register and the names of the K6 cores.
#pragma once

#include "model/cpu_hardware_provider.h"

class AmdK6CpuHardwareProvider : public CpuHardwareProvider {
public:
    explicit AmdK6CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel = nullptr);

    // Caches CPUID and the state register (refreshed).
    bool Initialize() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;

private:
    // Model 0Dh (K6-2+/K6-III+) reads code 4 as 2x instead of 2.5x.
    bool UsesAltRatios() const;
};
