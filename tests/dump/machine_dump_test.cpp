// The whole report of every simulated machine (Intel, VIA, and AMD from the K5 on), written
// through the real driver path after the vendor system started, as at start-up: each must equal
// its golden file (tests/dump/golden/<machine>.txt) once the measured values are masked (on AMD
// machines also the live SMN registers and the moving PM-table entries). One more golden holds
// the report of the generic system, which the writer falls back to when the vendor system did
// not start. ARDENTIS_UPDATE_GOLDENS=1 rewrites the golden files from this run.
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "Ardentis v1.19.4 for Linux";
const std::string kDashes(51, '-');

std::string Fixture(const std::string& name) { return std::string(DUMP_TEST_DIR) + "/fixtures/" + name; }
std::string Golden(const std::string& machine) { return std::string(DUMP_TEST_DIR) + "/golden/" + machine + ".txt"; }
std::string MachineFile(const std::string& machine) { return std::string(SIM_MACHINES) + "/" + machine + ".machine"; }

// The described machines whose vendor string matches vendors (an alternation).
std::vector<std::string> MachinesOf(const std::string& vendors) {
    std::vector<std::string> machines;
    const std::regex vendor("^\\s*vendor\\s+\"(" + vendors + ")\"");
    for (const auto& entry : fs::directory_iterator(SIM_MACHINES)) {
        if (entry.path().extension() != ".machine") continue;
        std::istringstream lines(ReadFile(entry.path().string()));
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_search(line, vendor)) {
                machines.push_back(entry.path().stem().string());
                break;
            }
        }
    }
    std::sort(machines.begin(), machines.end());
    return machines;
}

// The machines whose processors the legacy engines model, and the AMD ones.
std::vector<std::string> IntelAndViaMachines() { return MachinesOf("GenuineIntel|CentaurHauls"); }
std::vector<std::string> AmdMachines() { return MachinesOf("AuthenticAMD"); }

// The AMD machines with root complexes: the ones whose nodes reach SMN registers (Zen, and
// Carrizo), so that their reports carry SMN blocks.
std::vector<std::string> AmdSmnMachines() {
    std::vector<std::string> machines;
    const std::regex rootComplex(R"(^\s*root-complex\s)");
    for (const auto& machine : AmdMachines()) {
        std::istringstream lines(ReadFile(MachineFile(machine)));
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_search(line, rootComplex)) {
                machines.push_back(machine);
                break;
            }
        }
    }
    return machines;
}

// The AMD machines without root complexes (K5 to family 16h): their reports end, as the Intel
// ones do, with the SMN title.
std::vector<std::string> AmdMachinesWithoutSmn() {
    std::vector<std::string> machines;
    const auto smn = AmdSmnMachines();
    for (const auto& machine : AmdMachines()) {
        if (std::find(smn.begin(), smn.end(), machine) == smn.end()) machines.push_back(machine);
    }
    return machines;
}

std::string WriteArguments(const std::string& mode = "write") {
    return mode + " ./Ardentis-Dump.txt '" + kTitle + "'";
}

// Compares the masked report with its golden file, or rewrites the file when asked to.
void ExpectGolden(const std::string& golden, const std::string& masked) {
    if (std::getenv("ARDENTIS_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(golden, std::ios::binary) << masked;
    }
    // A machine added since the goldens were written is still checked for the report's shape.
    if (!fs::exists(golden)) {
        GTEST_SKIP() << "no golden file " << golden << "; ARDENTIS_UPDATE_GOLDENS=1 writes it from this run";
    }
    EXPECT_EQ(masked, ReadFile(golden));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The leaves of the CPUID rows, range by range, over every logical processor.
std::vector<std::vector<uint32_t>> CpuidRanges(const std::string& report) {
    std::vector<std::vector<uint32_t>> ranges;
    bool inRange = false;
    for (const auto& line : Lines(report)) {
        if (line.find(" functions\teax\t\tebx\t\tecx\t\tedx") != std::string::npos) {
            ranges.emplace_back();
            inRange = true;
        } else if (inRange && line.rfind("0x", 0) == 0) {
            ranges.back().push_back(static_cast<uint32_t>(std::stoul(line.substr(0, 10), nullptr, 16)));
        } else {
            inRange = false;
        }
    }
    return ranges;
}

// One run per machine, shared by the tests of that machine.
const SimulatedDump& DumpOf(const std::string& machine) {
    static std::map<std::string, SimulatedDump> runs;
    auto found = runs.find(machine);
    if (found == runs.end()) {
        found = runs.emplace(machine, RunOnMachine(machine, Fixture("pcidevs.txt"), WriteArguments())).first;
    }
    return found->second;
}

class MachineDump : public testing::TestWithParam<std::string> {};

TEST_P(MachineDump, MatchesItsGoldenFile) {
    const std::string machine = GetParam();
    const SimulatedDump& run = DumpOf(machine);
    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_EQ(run.output, "0\n");
    ExpectGolden(Golden(machine), MaskLivePciRows(MaskMovingValues(run.report, LiveMsrsOf(MachineFile(machine))),
                                                  LivePciRowsOf(MachineFile(machine))));
}

TEST_P(MachineDump, HasTheShapeOfTheReport) {
    const SimulatedDump& run = DumpOf(GetParam());
    ASSERT_TRUE(run.ran) << run.output;
    const std::string& report = run.report;

    EXPECT_EQ(report.rfind(kTitle + "\n" + kDashes + "\n\nNumber of processors: ", 0), 0u);
    // Without AMD packages the report ends with the SMN title and the newline before the
    // (absent) power-management tables.
    const std::string end = "\nSMN Register dump:\n" + kDashes + "\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);

    // Every range starts at its first leaf and counts up one by one (sub-leaves repeat their
    // leaf); 0x8FFFFFFF follows without rows before it.
    const auto ranges = CpuidRanges(report);
    ASSERT_FALSE(ranges.empty());
    for (const auto& leaves : ranges) {
        ASSERT_FALSE(leaves.empty());
        EXPECT_TRUE(leaves.front() == 0 || leaves.front() == 0x40000000 || leaves.front() == 0x80000000);
        for (size_t i = 1; i < leaves.size(); ++i) {
            const bool next = leaves[i] == leaves[i - 1] || leaves[i] == leaves[i - 1] + 1 || leaves[i] == 0x8FFFFFFF;
            EXPECT_TRUE(next) << std::hex << leaves[i - 1] << " then " << leaves[i];
        }
    }
}

// The real-kernel test's QEMU guest: the kernel's tick owns the one-shot APIC timer and
// every clock MSR reads 0. The report still has the measured processor clock and the APIC one
// at QEMU's 1 GHz; under a hypervisor that timer tells nothing of the bus, which stays
// unmeasured.
TEST(MachineDumpClocks, KernelOwnedApicTimerStillGivesTheClocks) {
    const SimulatedDump& run = DumpOf("qemu-nehalem-guest");
    ASSERT_TRUE(run.ran) << run.output;
    const struct {
        const char* label;
        double low, high;
    } clocks[] = {
        {"Processor speed:\t", 1.0, 1e6},
        {"Measured base clock:\t", -0.001, 0.001},
        {"Measured APIC clock:\t", 990.0, 1010.0},
    };
    for (const auto& clock : clocks) {
        const size_t at = run.report.find(std::string("\n") + clock.label);
        ASSERT_NE(at, std::string::npos) << clock.label;
        const double mhz = std::atof(run.report.c_str() + at + 1 + std::string(clock.label).size());
        EXPECT_GT(mhz, clock.low) << clock.label;
        EXPECT_LT(mhz, clock.high) << clock.label;
    }
    const size_t speed = run.report.find("\nProcessor speed:\t");
    const std::string line = run.report.substr(speed, run.report.find('\n', speed + 1) - speed);
    EXPECT_EQ(line.find('('), std::string::npos) << line << ": no bus x multiplier";
}

TEST(GenericSystemDump, WithoutTheVendorSystemTheGenericSystemIsDumped) {
    const std::string machine = "intel-desktop";
    const SimulatedDump run = RunOnMachine(machine, Fixture("pcidevs.txt"), WriteArguments("write-generic"));
    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_EQ(run.output, "0\n");
    ExpectGolden(Golden(machine + ".generic"), MaskMovingValues(run.report, LiveMsrsOf(MachineFile(machine))));
}

// The report sections after the PCI dump, each from its title to the next one.
std::string Between(const std::string& report, const std::string& from, const std::string& to) {
    const size_t start = report.find(from);
    if (start == std::string::npos) return {};
    const size_t end = to.empty() ? std::string::npos : report.find(to, start);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t Count(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                             std::sregex_iterator()));
}

class AmdMachineDump : public testing::TestWithParam<std::string> {};

// The probe prints WriteRegisterDump's result last, after the trace lines of the SMU library.
bool ReportWritten(const SimulatedDump& run) {
    return run.output == "0\n" || (run.output.size() > 3 && run.output.substr(run.output.size() - 3) == "\n0\n");
}

TEST_P(AmdMachineDump, MatchesItsGoldenFile) {
    const std::string machine = GetParam();
    const SimulatedDump& run = DumpOf(machine);
    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_TRUE(ReportWritten(run)) << run.output;
    ExpectGolden(Golden(machine),
                 MaskAmdMovingValues(run.report, LiveMsrsOf(MachineFile(machine)), LiveSmnOf(MachineFile(machine))));
}

TEST_P(AmdMachineDump, SmnMailboxAndPmTableSectionsFollowThePciDump) {
    const SimulatedDump& run = DumpOf(GetParam());
    ASSERT_TRUE(run.ran) << run.output;
    const std::string& report = run.report;
    const std::string smn = Between(report, "\nSMN Register dump:\n" + kDashes, "\nMailbox dump:");
    ASSERT_FALSE(smn.empty());
    EXPECT_LT(report.find("\nPCI Register dump:"), report.find("\nSMN Register dump:"));

    // Every block: its title with the root complex's IDs, the column line, and rows of 16 bytes
    // whose SMN addresses count up from the block's base.
    const std::regex blockTitle(R"(\n\nSMN on PCI 0x1022:0x[0-9A-F]{4}\n\n\t\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F\n)");
    EXPECT_GE(Count(smn, blockTitle), 1u);
    EXPECT_EQ(Count(smn, std::regex(R"(\n0x[0-9A-F]{8}\t(?:[0-9A-F]{2}  ){0,15}(?=\n0x))")), 0u)
        << "rows end after 16 bytes, except at a block's end";

    // One "Mailbox on Package" per package, each followed by its records, one per line.
    const std::string mailboxes = Between(report, "\nMailbox dump:\n" + kDashes, "\nAMD PM Table");
    const std::regex packageTitle(R"(\n\nMailbox on Package (\d+)\n)");
    const std::regex record(R"(\nMId: 0x[0-9A-F]{8} - Output: 0x[0-9A-F]{8} \(-?\d{10}\))");
    if (!mailboxes.empty()) {
        EXPECT_GE(Count(mailboxes, packageTitle), 1u);
        EXPECT_GE(Count(mailboxes, record), 1u);
    }

    // Every PM table: its header, then one line per entry numbered from 0 with its byte offset.
    const std::regex tableHeader(R"(^AMD PM Table on Bus \d+ Index \d+ Version 0x[0-9A-F]+ Length (\d+)$)");
    const auto lines = Lines(report);
    std::smatch match;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!std::regex_match(lines[i], match, tableHeader)) continue;
        const size_t length = std::stoul(match[1]);
        ASSERT_LE(i + length, lines.size() - 1) << lines[i];
        for (size_t entry = 0; entry < length; ++entry) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "Offset %04zu (0x%04zX): ", entry, entry * 4);
            ASSERT_EQ(lines[i + 1 + entry].rfind(prefix, 0), 0u) << lines[i] << " entry " << entry;
        }
        if (i + 1 + length < lines.size()) {
            EXPECT_EQ(lines[i + 1 + length].rfind("Offset ", 0), std::string::npos);
        }
    }
    EXPECT_EQ(report.back(), '\n');
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(SimulatedMachines, MachineDump, testing::ValuesIn(IntelAndViaMachines()), TestName);
INSTANTIATE_TEST_SUITE_P(SimulatedPreZenAmdMachines, MachineDump, testing::ValuesIn(AmdMachinesWithoutSmn()), TestName);
INSTANTIATE_TEST_SUITE_P(SimulatedAmdMachines, AmdMachineDump, testing::ValuesIn(AmdSmnMachines()), TestName);

}  // namespace
