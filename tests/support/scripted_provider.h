// A register provider whose identification answers are plain fields and whose MSR cache is
// filled from a FakeCpu (every MSR counts as readable).
#pragma once

#include "model/cpu_hardware_provider.h"
#include "support/fake_cpu.h"

#include <map>
#include <string>

class ScriptedProvider : public CpuHardwareProvider {
public:
    ScriptedProvider(const CpuIdentification& id, FakeKernelMode& kernel) : CpuHardwareProvider(id, &kernel) {
        SetMsrReadableTest([](uint32_t) { return true; });
    }

    int64_t voltage = 0, ratio = 0, baseRatio = 0, lithography = 0, tdp = 0;
    std::string codename, revision, platform;

    int64_t GetCoreVoltage() override { return voltage; }
    int64_t GetCoreRatio() override { return ratio; }
    int64_t GetBaseRatio() override { return baseRatio; }
    std::string GetCodename() override { return codename; }
    std::string GetRevision() override { return revision; }
    std::string GetPlatform() override { return platform; }
    int64_t GetLithography() override { return lithography; }
    int64_t GetTdp() override { return tdp; }

    // Caches these registers, all refreshed by RefreshRegisters.
    void Cache(std::initializer_list<uint32_t> msrs) {
        std::map<uint32_t, bool> marked;
        for (const uint32_t msr : msrs) marked[msr] = true;
        RegisterMsrs(marked);
    }
};
