// AMD K8 (family 0Fh, Athlon 64, Opteron, Sempron, Turion 64): FID/VID status, the names from
// the brand ids by revision group, and the stepping names.
#pragma once

#include "amd/amd_northbridge_cpu_hardware_provider.h"

class AmdK8CpuHardwareProvider : public AmdNorthbridgeCpuHardwareProvider {
public:
    // Reads the first dual-core stepping 0FE0h as 0FC0h, and drops " Dual Core", " Processor"
    // and "(tm)" from its copy of the brand.
    AmdK8CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                             IKernelMode* kernel = nullptr);

    // Caches CPUID, FID/VID status and HWCR (refreshed) and the northbridge capabilities.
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
    bool HasFidVidControl() const;
    // The multiplier of the FID/VID status field high..low, or of the start-up FID in HWCR on
    // parts without FID control.
    int64_t RatioOf(unsigned high, unsigned low) const;
};
