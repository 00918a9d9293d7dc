// The whole report of every simulated Intel and VIA machine, written through the real driver
// path after the vendor system started, as at start-up: each must equal its golden file
// (tests/dump/golden/<machine>.txt) once the measured values are masked. One more golden holds
// the report of the generic system, which the writer falls back to when the vendor system did
// not start. ARDENTIS_UPDATE_GOLDENS=1 rewrites the golden files from this run.
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The described machines whose processors the legacy engines model.
std::vector<std::string> IntelAndViaMachines() {
    std::vector<std::string> machines;
    const std::regex vendor(R"(^\s*vendor\s+"(GenuineIntel|CentaurHauls)\")");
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
    ExpectGolden(Golden(machine), MaskMovingValues(run.report, LiveMsrsOf(MachineFile(machine))));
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
// every clock MSR reads 0. The report still has the clocks, the APIC one at QEMU's 1 GHz.
TEST(MachineDumpClocks, KernelOwnedApicTimerStillGivesTheClocks) {
    const SimulatedDump& run = DumpOf("qemu-nehalem-guest");
    ASSERT_TRUE(run.ran) << run.output;
    const struct {
        const char* label;
        double low, high;
    } clocks[] = {
        {"Processor speed:\t", 1.0, 1e6},
        {"Measured base clock:\t", 990.0, 1010.0},
        {"Measured APIC clock:\t", 990.0, 1010.0},
    };
    for (const auto& clock : clocks) {
        const size_t at = run.report.find(std::string("\n") + clock.label);
        ASSERT_NE(at, std::string::npos) << clock.label;
        const double mhz = std::atof(run.report.c_str() + at + 1 + std::string(clock.label).size());
        EXPECT_GT(mhz, clock.low) << clock.label;
        EXPECT_LT(mhz, clock.high) << clock.label;
    }
}

TEST(GenericSystemDump, WithoutTheVendorSystemTheGenericSystemIsDumped) {
    const std::string machine = "intel-desktop";
    const SimulatedDump run = RunOnMachine(machine, Fixture("pcidevs.txt"), WriteArguments("write-generic"));
    ASSERT_TRUE(run.ran) << run.output;
    ASSERT_EQ(run.output, "0\n");
    ExpectGolden(Golden(machine + ".generic"), MaskMovingValues(run.report, LiveMsrsOf(MachineFile(machine))));
}

INSTANTIATE_TEST_SUITE_P(SimulatedMachines, MachineDump, testing::ValuesIn(IntelAndViaMachines()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
