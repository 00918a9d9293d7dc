// AMD K7 (family 6, Athlon and Duron): start-up and current FID and VID, and the names of the
// K7 cores.
#pragma once

#include "model/cpu_hardware_provider.h"

class AmdK7CpuHardwareProvider : public CpuHardwareProvider {
public:
    explicit AmdK7CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel = nullptr);

    // Caches CPUID, the FID/VID status and both clock registers (all refreshed).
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
    // Mobile parts with PowerNow! report their current FID and VID.
    bool HasFidVidControl() const;
    // The start-up FID index, or false when its register is not cached.
    bool StartFidIndex(uint64_t& index) const;
};
