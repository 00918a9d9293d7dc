// The register provider of one logical processor of a legacy (Intel, VIA) package: the
// engine's MSR list as register cache, and the engine's identification and clock answers.
#pragma once

#include "model/cpu_hardware_provider.h"

class CArdentis;

class LegacyCpuHardwareProvider : public CpuHardwareProvider {
public:
    // cpu: the operating-system processor number, which is the engine's thread index.
    LegacyCpuHardwareProvider(const CpuIdentification& cpuId, int cpu, CArdentis* engine,
                              IKernelMode* kernel = nullptr);

    // False when the engine cannot be initialised; otherwise caches CPUID and the registers
    // the engine reads for this processor (those it reads only once are not refreshed).
    bool Initialize() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    const std::string& GetName() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;

private:
    int cpu;
    CArdentis* engine;
    std::string name;
};
