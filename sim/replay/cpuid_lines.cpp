// CPUID as every logical processor answered it. The dump lists each leaf's cached sub-leaves in
// reading order; the program reads sub-leaves by the rules below, so the rules give back the
// sub-leaf number of each row. Leaves read without sub-leaves answer every sub-leaf alike.
#include <map>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr uint32_t kLeafExtendedTopology = 0xB;
constexpr uint32_t kLeafExtendedState = 0xD;
    constexpr unsigned kStateFirstComponent = 2;
constexpr uint32_t kLeafRdtAllocation = 0x10;
    constexpr unsigned kAllocationFirstResource = 1;
constexpr uint32_t kLeafV2ExtendedTopology = 0x1F;

enum class SubLeaves { Sequential, StateComponents, AllocationResources };

struct SubLeafRule {
    uint32_t leaf;
    SubLeaves numbering;
    bool levelTerminated;  // ends at a level of type 0, which is not cached
};

// The leaves the program reads sub-leaf by sub-leaf.
constexpr SubLeafRule kSubLeafRules[] = {
    {0x4, SubLeaves::Sequential, false},
    {0x7, SubLeaves::Sequential, false},
    {kLeafExtendedTopology, SubLeaves::Sequential, true},
    {kLeafExtendedState, SubLeaves::StateComponents, false},
    {0xF, SubLeaves::Sequential, false},
    {kLeafRdtAllocation, SubLeaves::AllocationResources, false},
    {0x12, SubLeaves::Sequential, false},
    {0x14, SubLeaves::Sequential, false},
    {0x17, SubLeaves::Sequential, false},
    {0x18, SubLeaves::Sequential, false},
    {kLeafV2ExtendedTopology, SubLeaves::Sequential, true},
    {0x8000001D, SubLeaves::Sequential, false},
    {0x80000020, SubLeaves::Sequential, false},
    {0x80000026, SubLeaves::Sequential, false},
};

const SubLeafRule* RuleFor(uint32_t leaf) {
    for (const SubLeafRule& rule : kSubLeafRules) {
        if (rule.leaf == leaf) return &rule;
    }
    return nullptr;
}

// The sub-leaf numbers set in mask from first on, in ascending order.
std::vector<uint32_t> SetBits(uint64_t mask, unsigned first) {
    std::vector<uint32_t> bits;
    for (unsigned n = first; n < 64; ++n) {
        if (mask >> n & 1) bits.push_back(n);
    }
    return bits;
}

// The sub-leaf number of every row of a leaf read sub-leaf by sub-leaf.
std::vector<uint32_t> SubLeafNumbers(const SubLeafRule& rule, const std::vector<DumpCpuidRecord>& rows) {
    std::vector<uint32_t> numbers;
    if (rule.numbering == SubLeaves::StateComponents && rows.size() > 2) {
        const uint64_t mask = uint64_t{rows[0].edx | rows[1].edx} << 32 | (rows[0].eax | rows[1].ecx);
        numbers = {0, 1};
        for (const uint32_t n : SetBits(mask, kStateFirstComponent)) numbers.push_back(n);
    } else if (rule.numbering == SubLeaves::AllocationResources && rows.size() > 1) {
        numbers = {0};
        for (const uint32_t n : SetBits(rows[0].ebx, kAllocationFirstResource)) numbers.push_back(n);
    }
    // Rows the mask does not account for (an edited dump) keep their position.
    if (numbers.size() < rows.size()) {
        numbers.clear();
        for (uint32_t i = 0; i < rows.size(); ++i) numbers.push_back(i);
    }
    numbers.resize(rows.size());
    return numbers;
}

std::string Body(uint32_t leaf, const std::string& subLeaf, const DumpCpuidRecord& r) {
    return "cpuid " + Hex(leaf) + (subLeaf.empty() ? "" : " " + subLeaf) + " = " + Hex(r.eax, 8) + ' ' + Hex(r.ebx, 8) +
           ' ' + Hex(r.ecx, 8) + ' ' + Hex(r.edx, 8);
}

using Key = std::pair<uint32_t, uint64_t>;  // leaf, sub-leaf (above 32 bits: every sub-leaf)
constexpr uint64_t kEverySubLeaf = uint64_t{1} << 32;

void AddLeaf(std::map<Key, SharedLines>& lines, int cpu, int count, const DumpCpuidLeaf& entry) {
    auto add = [&](uint64_t subLeaf, const DumpCpuidRecord& r) {
        const std::string sub = subLeaf == kEverySubLeaf ? "" : std::to_string(subLeaf);
        lines.try_emplace({entry.leaf, subLeaf}, count).first->second.Add(cpu, Body(entry.leaf, sub, r));
    };
    const SubLeafRule* rule = RuleFor(entry.leaf);
    if (rule == nullptr && entry.records.size() == 1) {
        // Rows of zeros stand for leaves the processor did not answer.
        if (!entry.records[0].IsZero()) add(kEverySubLeaf, entry.records[0]);
        return;
    }
    const SubLeafRule sequential{entry.leaf, SubLeaves::Sequential, false};
    const std::vector<uint32_t> numbers = SubLeafNumbers(rule ? *rule : sequential, entry.records);
    for (size_t i = 0; i < entry.records.size(); ++i) add(numbers[i], entry.records[i]);
    if (rule != nullptr && rule->levelTerminated && !entry.records.empty()) {
        // The level after the last one reports type 0 with its number and the x2APIC ID.
        const uint32_t next = numbers.back() + 1;
        add(next, DumpCpuidRecord{0, 0, next, entry.records.back().edx});
    }
}

// The leaves of another processor, answered with this one's APIC ID where CPUID reports it.
std::vector<DumpCpuidLeaf> BorrowedLeaves(const std::vector<DumpCpuidLeaf>& leaves, uint64_t apicId) {
    constexpr uint32_t kLeafFeatures = 0x1, kLeafNodeIdentifiers = 0x8000001E;
    constexpr unsigned kFeaturesApicShift = 24;
    std::vector<DumpCpuidLeaf> borrowed = leaves;
    const uint32_t id = static_cast<uint32_t>(apicId);
    for (DumpCpuidLeaf& entry : borrowed) {
        for (DumpCpuidRecord& r : entry.records) {
            if (entry.leaf == kLeafFeatures) r.ebx = (r.ebx & 0x00FFFFFF) | (id & 0xFF) << kFeaturesApicShift;
            if (entry.leaf == kLeafExtendedTopology || entry.leaf == kLeafV2ExtendedTopology) r.edx = id;
            if (entry.leaf == kLeafNodeIdentifiers) r.eax = id;
        }
    }
    return borrowed;
}

}  // namespace

void WriteCpuidLines(std::ostream& out, const RegisterDump& dump) {
    const int count = static_cast<int>(dump.cpus.size());
    std::map<Key, SharedLines> lines;
    const DumpThread* donor = nullptr;
    for (const DumpThread& cpu : dump.cpus) {
        if (donor == nullptr && !cpu.cpuid.empty()) donor = &cpu;
    }
    bool borrowed = false;
    for (int cpu = 0; cpu < count; ++cpu) {
        const DumpThread& thread = dump.cpus[cpu];
        const bool borrow = thread.cpuid.empty() && donor != nullptr;
        borrowed |= borrow;
        for (const DumpCpuidLeaf& entry : borrow ? BorrowedLeaves(donor->cpuid, thread.apicId) : thread.cpuid)
            AddLeaf(lines, cpu, count, entry);
    }
    out << "\n# CPUID as dumped. The dump holds the standard and extended ranges only: other ranges\n"
           "# (hypervisor, 0xC0000000) answer zeros.\n";
    if (borrowed)
        out << "# Processors the dump shows without CPUID answer the first dumped processor's leaves with\n"
               "# their own APIC ID.\n";
    for (const auto& [key, shared] : lines) shared.Write(out);
}

}  // namespace replay
