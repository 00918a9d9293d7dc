// Processors whose CPUID answers anything: every reader of CPUID leaves and sub-leaves (the
// register cache and the dump's CPUID table, the topology detection and walk, the Intel and
// VIA engines with their identification) must end and stay bounded on whatever they are told,
// including answers that never end an enumeration.
//
// Input: records of 24 bytes {leaf, sub-leaf, eax, ebx, ecx, edx}, little-endian u32 each. A
// sub-leaf of 0xFFFFFFFF answers every sub-leaf of the leaf (as a hypervisor may); a leaf no
// record names fails. A later record replaces an earlier one.
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "engine/ardentis.h"
#include "engine/create_engine.h"
#include "model/cpu_identification.h"
#include "model/generic_cpu_hardware_provider.h"
#include "platform/cpu_topology.h"
#include "support/fake_kernel_mode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr uint32_t kEverySubleaf = 0xFFFFFFFF;
constexpr size_t kRecordSize = 24;

struct Answers {
    std::map<std::pair<uint32_t, uint32_t>, CpuRegisters> exact;
    std::map<uint32_t, CpuRegisters> everySubleaf;

    bool Answer(CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) const {
        if (const auto it = exact.find({leaf, subleaf}); it != exact.end()) {
            *regs = it->second;
            return true;
        }
        if (const auto it = everySubleaf.find(leaf); it != everySubleaf.end()) {
            *regs = it->second;
            return true;
        }
        *regs = CpuRegisters{};
        return false;
    }
};

Answers Parse(const uint8_t* data, size_t size) {
    Answers answers;
    for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
        uint32_t word[6];
        std::memcpy(word, data + at, sizeof word);
        const CpuRegisters regs{word[2], word[3], word[4], word[5]};
        if (word[1] == kEverySubleaf) {
            answers.everySubleaf[word[0]] = regs;
        } else {
            answers.exact[{word[0], word[1]}] = regs;
        }
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Answers answers = Parse(data, size);
    FakeKernelMode kernel;
    kernel.cpuid = [&answers](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
        return answers.Answer(regs, leaf, subleaf);
    };
    kernel.setLimitMaxCpuid = [](bool) { return true; };

    CpuIdentification id;
    ReadCpuIdentification(&kernel, id);
    GenericCpuHardwareProvider provider(id, &kernel);
    provider.Initialize();
    if (FILE* sink = std::fopen("/dev/null", "w")) {
        ardentis::DumpBuffer out(sink);
        ardentis::WriteCpuidTable(out, provider.GetCpuidSnapshot());
        std::fclose(sink);
    }

    CpuTopology topology(&kernel);

    if (std::unique_ptr<CArdentis> engine = CreateEngine(&kernel)) {
        if (engine->Initialize() == 0 && engine->GetThreadCount() > 0) {
            engine->GetProcessorName(0);
            engine->GetRevisionName(0);
            engine->GetSocketName(0);
            engine->GetLithography(0);
        }
    }
    return 0;
}
