// The vendor-neutral register provider: CPUID only, and no identification beyond the brand.
#pragma once

#include "model/cpu_hardware_provider.h"

class GenericCpuHardwareProvider : public CpuHardwareProvider {
public:
    using CpuHardwareProvider::CpuHardwareProvider;

    // The brand string, with every run of blanks made one.
    const std::string& GetName() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;

private:
    std::string name;
};
