// The CPUID table of one logical processor, from the cache of a real register provider over a
// described processor.
#include "diagnostics/dump_sections.h"
#include "model/generic_cpu_hardware_provider.h"
#include "support/fake_cpu.h"
#include "tests/dump/dump_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace {

using Snapshot = std::vector<CpuHardwareProvider::CpuidEntry>;

// Splits on newlines: a leading newline gives an empty first line, and a trailing newline gives no
// empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The leaf numbers of the table's rows, in order.
std::vector<uint32_t> RowLeaves(const std::string& table) {
    std::vector<uint32_t> leaves;
    for (const auto& line : Lines(table)) {
        // Only rows start with 0x, so blank and title lines are skipped; the first 10 characters
        // parse as hex, so a row starting 0x00000007 gives 7, and sub-leaf rows repeat their leaf.
        if (line.rfind("0x", 0) == 0) leaves.push_back(static_cast<uint32_t>(std::stoul(line.substr(0, 10), nullptr, 16)));
    }
    return leaves;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> leaves;
    // Both ends are included, so Range(0, 0xA) holds 11 leaves.
    for (uint32_t leaf = first; leaf <= last; ++leaf) leaves.push_back(leaf);
    return leaves;
}

std::string ZeroRow(uint32_t leaf) {
    char text[80];
    // A zero row is the leaf, two tabs, then EAX to EDX separated by single tabs, with no
    // bracketed suffix.
    std::snprintf(text, sizeof text, "0x%08X\t\t0x00000000\t0x00000000\t0x00000000\t0x00000000", leaf);
    return text;
}

// A processor with holes in both ranges: standard leaves 2..6, 8 and 9 and extended leaves
// 0x80000001 and 0x80000005..7 answer nothing.
FakeCpu Processor(const char* vendor) {
    FakeCpu cpu;
    // Leaf 0's EAX becomes 0x0A, as the leaf 0 row checked below shows, so the standard range ends
    // at 0xA.
    cpu.Vendor(0x0A, vendor);
    cpu.Leaf(1, 0, 0x000906EA, 0x00100800, 0x7FFAFBBF, 0xBFEBFBFF);
    cpu.Leaf(7, 0, 0, 0x029C6FBF, 0, 0x9C000400);
    cpu.Leaf(0xA, 0, 0x07300404, 0, 0, 0x00000603);
    // EAX 0x80000008 ends the extended range at leaf 0x80000008.
    cpu.Leaf(0x80000000, 0, 0x80000008);
    // The 39-character brand fills three extended leaves at 16 characters each, and the last leaf
    // holds only 7.
    cpu.Brand("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    cpu.Leaf(0x80000008, 0, 0x00003027);
    return cpu;
}

std::string TableOf(FakeCpu& cpu, const char* vendor) {
    FakeKernelMode kernel;
    // The fake is attached before the provider is built; Initialize fills the provider's cache,
    // which GetCpuidSnapshot then hands to the writer.
    cpu.Attach(kernel);
    CpuIdentification id;
    id.vendor = vendor;
    GenericCpuHardwareProvider provider(id, &kernel);
    EXPECT_TRUE(provider.Initialize());
    DumpCapture capture;
    ardentis::WriteCpuidTable(capture.out, provider.GetCpuidSnapshot());
    return capture.Text();
}

TEST(CpuidTable, MissingLeavesAreRowsOfZerosFromTheStartOfEachRange) {
    FakeCpu cpu = Processor("GenuineIntel");
    const std::string table = TableOf(cpu, "GenuineIntel");

    // 11 standard leaves and 9 extended ones, 20 rows in all, with the missing leaves present and
    // no hypervisor range.
    std::vector<uint32_t> expected = Range(0, 0xA);
    const std::vector<uint32_t> extended = Range(0x80000000, 0x80000008);
    expected.insert(expected.end(), extended.begin(), extended.end());
    EXPECT_EQ(RowLeaves(table), expected);

    const std::vector<std::string> lines = Lines(table);
    // Gives the index of the first line that starts with the prefix, or lines.size() when no line
    // does.
    const auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) return i;
        }
        return lines.size();
    };
    const size_t leaf7 = at("0x00000007");
    // The next three lines must be leaves 8, 9 and 0xA in order, with the two holes as zero rows.
    ASSERT_LT(leaf7 + 3, lines.size());
    EXPECT_EQ(lines[leaf7], "0x00000007\t\t0x00000000\t0x029C6FBF\t0x00000000\t0x9C000400");
    EXPECT_EQ(lines[leaf7 + 1], ZeroRow(8));
    EXPECT_EQ(lines[leaf7 + 2], ZeroRow(9));
    EXPECT_EQ(lines[leaf7 + 3], "0x0000000A\t\t0x07300404\t0x00000000\t0x00000000\t0x00000603");
    EXPECT_EQ(lines[at("0x80000001")], ZeroRow(0x80000001));
}

TEST(CpuidTable, RangeTitlesAndTextSuffixes) {
    FakeCpu cpu = Processor("GenuineIntel");
    const std::vector<std::string> lines = Lines(TableOf(cpu, "GenuineIntel"));
    ASSERT_GE(lines.size(), 3u);
    // The table opens with a newline, so a blank line comes before the first title.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Standard functions\teax\t\tebx\t\tecx\t\tedx");
    // Leaf 0's suffix reads EBX, EDX and ECX in that order, while the columns keep EAX to EDX
    // order.
    EXPECT_EQ(lines[2], "0x00000000\t\t0x0000000A\t0x756E6547\t0x6C65746E\t0x49656E69\t[GenuineIntel]");

    const std::string extendedTitle = "Extended functions\teax\t\tebx\t\tecx\t\tedx";
    std::vector<std::string> brandTexts;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == extendedTitle) {
            EXPECT_EQ(lines[i - 1], "");
            EXPECT_EQ(lines[i + 1].substr(0, 10), "0x80000000");
        }
        const size_t open = lines[i].find("\t[");
        // Only extended rows with a bracketed suffix count; leaf 0x80000000 carries none here, so
        // exactly three texts are expected.
        if (lines[i].rfind("0x8000000", 0) == 0 && open != std::string::npos) brandTexts.push_back(lines[i].substr(open));
    }
    // 16 characters per leaf; the last leaf's text ends at its first zero byte and is padded.
    EXPECT_EQ(brandTexts, (std::vector<std::string>{"\t[Intel(R) Core(TM]", "\t[) i7-8700 CPU @ ]",
                                                    "\t[3.20GHz         ]"}));
}

TEST(CpuidTable, Leaf8FFFFFFFFollowsTheLastExtendedRowWithoutFillRows) {
    FakeCpu cpu = Processor("AuthenticAMD");
    // This leaf lies beyond 0x80000008, the end of the range that leaf 0x80000000 names.
    cpu.Leaf(0x8FFFFFFF, 0, 0x5F4B4F48, 0x4F4D4320, 0x4F4D4F45, 0x00214F21);
    const std::vector<uint32_t> leaves = RowLeaves(TableOf(cpu, "AuthenticAMD"));
    ASSERT_GE(leaves.size(), 2u);
    EXPECT_EQ(leaves[leaves.size() - 2], 0x80000008u);
    EXPECT_EQ(leaves.back(), 0x8FFFFFFFu);
}

TEST(CpuidTable, ALeafWithSubLeavesMarksEachRow) {
    FakeCpu cpu = Processor("GenuineIntel");
    // Cache parameters: sub-leaves are read while EAX 4..0 names a cache.
    cpu.Leaf(4, 0, 0x1C004121, 0x01C0003F, 0x0000003F, 0);
    cpu.Leaf(4, 1, 0x1C004122, 0x01C0003F, 0x0000003F, 0);
    cpu.Leaf(4, 2, 0x1C004143, 0x00C0003F, 0x000003FF, 0);
    // EAX bits 4..0 are 1, 2 and 3 for sub-leaves 0 to 2 (0x21, 0x22, 0x43); only three rows are
    // expected, none for the undefined sub-leaf 3, and each is tagged with its two-digit sub-leaf
    // number.
    std::vector<std::string> rows;
    for (const auto& line : Lines(TableOf(cpu, "GenuineIntel"))) {
        if (line.rfind("0x00000004", 0) == 0) rows.push_back(line);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "0x00000004\t\t0x1C004121\t0x01C0003F\t0x0000003F\t0x00000000\t[SL 00]",
                        "0x00000004\t\t0x1C004122\t0x01C0003F\t0x0000003F\t0x00000000\t[SL 01]",
                        "0x00000004\t\t0x1C004143\t0x00C0003F\t0x000003FF\t0x00000000\t[SL 02]",
                    }));
}

TEST(CpuidTable, HypervisorRangeHasItsTitleTextsAndFill) {
    // Packs four characters into a register as they lie in memory, so Genu becomes 0x756E6547 on
    // this little-endian host.
    auto text = [](const char* chars) {
        uint32_t value = 0;
        std::memcpy(&value, chars, 4);
        return value;
    };
    // The snapshot goes straight to the writer with no provider; EAX 1 ends the standard range at
    // 1, and EAX 0x40000003 ends the hypervisor range, so the missing 0x40000002 gets a zero row.
    const Snapshot snapshot = {
        {0, 0, CpuRegisters{1, text("Genu"), text("ntel"), text("ineI")}},
        {1, 0, CpuRegisters{0x000906EA, 0, 0, 0}},
        {0x40000000, 0, CpuRegisters{0x40000003, text("KVMK"), text("VMKV"), text("M\0\0\0")}},
        {0x40000001, 0, CpuRegisters{text("Hv#1"), 0, 0, 0}},
        {0x40000003, 0, CpuRegisters{0x7F, 0, 0, 0}},
    };
    DumpCapture capture;
    ardentis::WriteCpuidTable(capture.out, snapshot);
    // The hypervisor suffix reads EBX, ECX and EDX in order, and EDX's zero bytes add nothing,
    // which gives KVMKVMKVM; 0x40000001 shows its EAX as text, and 0x40000003 has no suffix.
    EXPECT_EQ(capture.Text(),
              "\nStandard functions\teax\t\tebx\t\tecx\t\tedx\n"
              "0x00000000\t\t0x00000001\t0x756E6547\t0x6C65746E\t0x49656E69\t[GenuineIntel]\n"
              "0x00000001\t\t0x000906EA\t0x00000000\t0x00000000\t0x00000000\n"
              "\nVirtualization functions\teax\t\tebx\t\tecx\t\tedx\n"
              "0x40000000\t\t0x40000003\t0x4B4D564B\t0x564B4D56\t0x0000004D\t[KVMKVMKVM]\n"
              "0x40000001\t\t0x31237648\t0x00000000\t0x00000000\t0x00000000\t[Hv#1]\n" +
                  ZeroRow(0x40000002) + "\n" + "0x40000003\t\t0x0000007F\t0x00000000\t0x00000000\t0x00000000\n");
}

TEST(CpuidTable, EmptyCacheGivesNoTable) {
    DumpCapture capture;
    // An empty snapshot writes nothing, not even the leading blank line.
    ardentis::WriteCpuidTable(capture.out, {});
    EXPECT_EQ(capture.Text(), "");
}

}  // namespace
