// An Intel machine behind FakeKernelMode for engine tests: CPUID leaves and MSRs from tables
// (the same on every logical processor), with counters of the MSR reads made.
#pragma once

#include "engine/intel.h"
#include "support/fake_kernel_mode.h"

#include <atomic>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace ardentis::test {

class FakeIntelMachine {
public:
    std::map<std::pair<uint32_t, uint32_t>, CpuRegisters> leaves;  // (leaf, sub-leaf)
    std::map<uint32_t, uint64_t> msrs;
    std::atomic<int> msrReads{0};
    std::atomic<int> cpuidCalls{0};
    FakeKernelMode kernel;

    // A "GenuineIntel" processor with the given CPUID leaf 1 eax; highest leaf maxLeaf.
    FakeIntelMachine(uint32_t signatureRaw, uint32_t maxLeaf) {
        SetVendor("GenuineIntel", maxLeaf);
        SetLeaf(1, signatureRaw, 0, 0, 0);
        kernel.cpuid = [this](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
            ++cpuidCalls;
            const auto found = leaves.find({leaf, subleaf});
            if (found == leaves.end()) {
                *regs = CpuRegisters{};
                return false;
            }
            *regs = found->second;
            return true;
        };
        kernel.readMsr = [this](CpuRegisters* regs) {
            ++msrReads;
            const auto found = msrs.find(regs->ecx);
            if (found == msrs.end()) {
                return false;
            }
            regs->eax = static_cast<uint32_t>(found->second);
            regs->edx = static_cast<uint32_t>(found->second >> 32);
            return true;
        };
        kernel.setLimitMaxCpuid = [](bool) { return true; };
    }

    void SetVendor(const char (&vendor)[13], uint32_t maxLeaf) {
        CpuRegisters r;
        r.eax = maxLeaf;
        std::memcpy(&r.ebx, vendor, 4);
        std::memcpy(&r.edx, vendor + 4, 4);
        std::memcpy(&r.ecx, vendor + 8, 4);
        leaves[{0, 0}] = r;
    }

    void SetLeaf(uint32_t leaf, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
        leaves[{leaf, 0}] = CpuRegisters{eax, ebx, ecx, edx};
    }

    // Leaves 0x80000000.. with the 48-character brand text.
    void SetBrand(const char* brand) {
        char text[48] = {};
        std::memcpy(text, brand, std::min(std::strlen(brand), sizeof(text) - 1));
        SetLeaf(0x80000000, 0x80000008, 0, 0, 0);
        for (uint32_t i = 0; i < 3; ++i) {
            CpuRegisters r;
            std::memcpy(&r, text + 16 * i, 16);
            leaves[{0x80000002 + i, 0}] = r;
        }
    }

    void SetMsr(uint32_t msr, uint64_t value) { msrs[msr] = value; }
    void SetMsr(uint32_t msr, uint32_t high, uint32_t low) { msrs[msr] = (uint64_t{high} << 32) | low; }

    // A CIntel on this machine that asks the machine which MSRs are readable. Not initialised.
    std::unique_ptr<CIntel> Engine() {
        auto engine = std::make_unique<CIntel>(&kernel);
        engine->SetMsrReadabilityQuery([this](uint32_t msr) { return msrs.count(msr) > 0; });
        engine->SetPciEnumerator([](IKernelMode*, uint32_t) { return std::vector<PciFunctionIdentity>{}; });
        return engine;
    }
};

// CPUID leaf 1 ecx: Enhanced SpeedStep.
constexpr uint32_t kEistEcx = 1u << 7;
// CPUID leaf 6 eax: digital thermal sensor, turbo, package thermal management.
constexpr uint32_t kLeaf6Dts = 1u << 0;
constexpr uint32_t kLeaf6Turbo = 1u << 1;
constexpr uint32_t kLeaf6PackageThermal = 1u << 6;

// thermStatus low half: valid bit, readout (degrees below TjMax), thermal status bit.
constexpr uint32_t ThermStatus(bool valid, uint32_t readout, bool active) {
    return (valid ? 1u << 31 : 0u) | ((readout & 0x7F) << 16) | (active ? 1u : 0u);
}

// temperatureTarget low half: TjMax and throttle offset.
constexpr uint32_t TemperatureTarget(uint32_t tjMax, uint32_t throttleOffset) {
    return (tjMax << 16) | ((throttleOffset & 0xFF) << 8);
}

}  // namespace ardentis::test
