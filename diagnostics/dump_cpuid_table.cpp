// The CPUID table of one logical processor. Every range (standard, hypervisor, extended) is
// listed from its first leaf up to the highest cached one; a leaf that is missing from the
// cache is shown as a row of zeros, so that rows and leaf numbers line up as on the processor.
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "platform/cpuid_leaves.h"
#include "platform/cpuid_walk_bounds.h"

#include <cstring>
#include <map>

namespace ardentis {

namespace {

using cpuid::kLeafExtendedMax;
using cpuid::kLeafVendor;
constexpr uint32_t kLeafHypervisor = 0x40000000;           // ebx, ecx, edx: hypervisor vendor text
constexpr uint32_t kLeafHypervisorInterface = 0x40000001;  // eax: interface signature text
constexpr uint32_t kLeafBrandFirst = 0x80000002;           // 0x80000002..4: brand string, 16 bytes each
constexpr uint32_t kLeafBrandLast = 0x80000004;
constexpr uint32_t kLeafAmdLast = 0x8FFFFFFF;              // read apart from the extended range: never filled up to

struct CpuidRow {
    CpuRegisters regs;
    uint32_t subLeaf = 0;
};
using LeafTable = std::map<uint32_t, std::vector<CpuidRow>>;

// The bytes of the registers in the order given, each register lowest byte first; the text ends
// at the first zero byte.
std::string RegisterText(std::initializer_list<uint32_t> registers) {
    std::string text;
    for (const uint32_t value : registers) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (const char byte : bytes) {
            if (byte == '\0') return text;
            text += byte;
        }
    }
    return text;
}

void AppendLeafText(DumpBuffer& out, uint32_t leaf, const CpuRegisters& r) {
    if (leaf == kLeafVendor) {
        out.Append("\t[%s]", RegisterText({r.ebx, r.edx, r.ecx}).c_str());
    } else if (leaf == kLeafHypervisor) {
        out.Append("\t[%s]", RegisterText({r.ebx, r.ecx, r.edx}).c_str());
    } else if (leaf == kLeafHypervisorInterface) {
        out.Append("\t[%s]", RegisterText({r.eax}).c_str());
    } else if (leaf >= kLeafBrandFirst && leaf <= kLeafBrandLast) {
        out.Append("\t[%-16s]", RegisterText({r.eax, r.ebx, r.ecx, r.edx}).c_str());
    }
}

void WriteLeaf(DumpBuffer& out, uint32_t leaf, const std::vector<CpuidRow>& rows) {
    for (const CpuidRow& row : rows) {
        const CpuRegisters& r = row.regs;
        out.Print("0x%08X\t\t0x%08X\t0x%08X\t0x%08X\t0x%08X", leaf, r.eax, r.ebx, r.ecx, r.edx);
        if (rows.size() > 1) out.Append("\t[SL %02d]", static_cast<int>(row.subLeaf));
        AppendLeafText(out, leaf, r);
        out.Append("\n");
        out.Write();
    }
}

// The title of the range that starts at leaf; the next expected leaf moves to its start.
void WriteRangeTitle(DumpBuffer& out, uint32_t leaf, uint32_t& expected) {
    if (leaf == kLeafVendor) {
        out.PrintAndWrite("\nStandard functions\teax\t\tebx\t\tecx\t\tedx\n");
    } else if (leaf == kLeafHypervisor) {
        expected = leaf;
        out.PrintAndWrite("\nVirtualization functions\teax\t\tebx\t\tecx\t\tedx\n");
    } else if (leaf == kLeafExtendedMax) {
        expected = leaf;
        out.PrintAndWrite("\nExtended functions\teax\t\tebx\t\tecx\t\tedx\n");
    }
}

}  // namespace

void WriteCpuidTable(DumpBuffer& out, const std::vector<CpuHardwareProvider::CpuidEntry>& snapshot) {
    LeafTable leaves;
    for (const auto& entry : snapshot) {
        leaves[entry.leaf].push_back(CpuidRow{entry.regs, entry.index});
    }

    const std::vector<CpuidRow> zeroRow(1);
    uint32_t expected = 0;
    for (const auto& [leaf, rows] : leaves) {
        WriteRangeTitle(out, leaf, expected);
        // Fill rows stay within one range's reach: a leaf far beyond the last one (a range
        // the cache does not walk) is shown without a run of zero rows up to it.
        if (leaf != kLeafAmdLast && leaf - expected <= cpuid::kMaxLeavesPerRange) {
            for (; expected < leaf; ++expected) WriteLeaf(out, expected, zeroRow);
        }
        expected = leaf;
        ++expected;
        WriteLeaf(out, leaf, rows);
    }
}

}  // namespace ardentis
