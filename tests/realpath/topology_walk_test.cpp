// The topology walk through the real path: a CThreadIndex on the process-wide driver client,
// pinning with the real affinity calls and executing CPUID, on the simulated machine simrun
// serves. Every machine's walk must match the placement worked out by hand for it.
#include "platform/affinity_helper.h"
#include "platform/cpuid_instruction.h"
#include "platform/kernel_access.h"
#include "platform/thread_index.h"
#include "simulated_machine_name.h"
#include "topology/expected_walks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct ExpectedWalk {
    bool useMpTable;
    Counts counts;
    std::vector<Place> places;
    SimulatedMachine (*machine)();  // its C++ description, when it has one
};

ExpectedWalk FromTopologyTests(const char* caseName) {
    const WalkCase* c = FindExpectedWalk(caseName);
    if (c == nullptr) {
        ADD_FAILURE() << "no expected walk " << caseName;
        return {};
    }
    return {c->useMpTable, c->counts, c->places, c->machine};
}

// Core 2 Duo E8400: leaf 4 gives two cores of one thread, one package; two cores are too few
// for the Core 2 die split.
ExpectedWalk Core2Duo() {
    return {false, {2, 2, 2, 0, 1, 2, 2, 2, 1, 2}, {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 1, 0}}, nullptr};
}

// Two Xeon Gold 6226R: leaf 0xB gives a package shift of 6, so 64 logical processors and 32
// cores per package as far as the counts go, of which 16 cores and 32 threads exist.
ExpectedWalk XeonGold2s() {
    ExpectedWalk walk{false, {64, 64, 32, 1, 1, 16, 32, 32, 2, 32}, {}, nullptr};
    for (int cpu = 0; cpu < 64; ++cpu) {
        const int thread = cpu / 32;
        const int package = (cpu / 16) % 2;
        const int core = cpu % 16;
        const auto apic = static_cast<uint32_t>(package * 64 + core * 2 + thread);
        walk.places.push_back({cpu, apic, package, 0, 0, 0, core, thread});
    }
    return walk;
}

// The walks each machine must produce (more than one where the MP table is a choice).
std::vector<ExpectedWalk> ExpectedFor(const std::string& machine) {
    if (machine == "intel-desktop" || machine == "intel-core-i9-9900k") {
        // Same leaf 0xB levels and APIC numbering as the Core i9-9900K.
        return {FromTopologyTests("Core_i9_9900K")};
    }
    if (machine == "core2-duo") {
        return {Core2Duo()};
    }
    if (machine == "xeon-2s") {
        return {XeonGold2s()};
    }
    const std::map<std::string, std::vector<const char*>> fromTopologyTests = {
        {"intel-core2-quad-q6600", {"Core_2_Quad_Q6600"}},
        {"intel-xeon-e5-2670-2s", {"2_x_Xeon_E5_2670"}},
        {"amd-ryzen9-3950x", {"Ryzen_9_3950X"}},
        {"amd-ryzen9-7950x", {"Ryzen_9_7950X"}},
        {"intel-pentium3-2s", {"2_x_Pentium_III_mp", "2_x_Pentium_III"}},
        {"via-nano-x2", {"VIA_Nano_X2"}},
    };
    std::vector<ExpectedWalk> walks;
    const auto found = fromTopologyTests.find(machine);
    if (found != fromTopologyTests.end()) {
        for (const char* name : found->second) {
            walks.push_back(FromTopologyTests(name));
        }
    }
    return walks;
}

std::vector<ExpectedWalk> ExpectedOrSkip() {
    return ExpectedFor(SimulatedMachineName());
}

TEST(RealPathTopology, PlacesEveryProcessorAsWorkedOutForTheMachine) {
    const std::vector<ExpectedWalk> walks = ExpectedOrSkip();
    if (walks.empty()) {
        GTEST_SKIP() << "no expected walk for machine '" << SimulatedMachineName() << "' (run under scripts/simrun)";
    }
    for (const ExpectedWalk& walk : walks) {
        SCOPED_TRACE(walk.useMpTable ? "APIC IDs from the MP table" : "APIC IDs from CPUID");
        CThreadIndex index(ardentis::ProcessKernelMode(), walk.useMpTable);
        const std::string report = WalkReport(index);
        const std::vector<std::string> seen = ReportLines(report);
        const std::vector<std::string> expected = ReportLines(ExpectedReport(walk.counts, walk.places));
        ASSERT_EQ(seen.size(), expected.size()) << report;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i], expected[i]);
        }
    }
}

TEST(RealPathTopology, LeavesTheThreadFreeToRunOnEveryProcessor) {
    if (ExpectedOrSkip().empty()) {
        GTEST_SKIP() << "runs on a simulated machine (scripts/simrun)";
    }
    AffinityHelper affinity;
    const long online = affinity.GetOnlineCpuCount();
    CThreadIndex index(ardentis::ProcessKernelMode(), false);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask), 0);
    EXPECT_EQ(CPU_COUNT(&mask), online);
}

// The machine file of a processor with a C++ description must answer every described leaf
// on every processor as that description does, so the two cannot drift apart.
TEST(RealPathTopology, ServesTheCpuidOfTheCppDescription) {
    const std::vector<ExpectedWalk> walks = ExpectedOrSkip();
    if (walks.empty() || walks.front().machine == nullptr || SimulatedMachineName() == "intel-desktop") {
        GTEST_SKIP() << "for the machines of tests/realpath/machines (scripts/simrun)";
    }
    const SimulatedMachine machine = walks.front().machine();
    AffinityHelper affinity;
    affinity.SaveAffinity();
    for (size_t cpu = 0; cpu < machine.processors.size(); ++cpu) {
        ASSERT_TRUE(affinity.SetAffinity(cpu));
        for (const CpuidEntry& entry : machine.cpuid) {
            CpuRegisters seen;
            ardentis::ExecuteCpuid(entry.leaf, entry.subleaf, &seen);
            const CpuRegisters want = MachineCpuidAnswer(machine, static_cast<int>(cpu), entry.leaf, entry.subleaf);
            EXPECT_EQ(std::vector<uint32_t>({seen.eax, seen.ebx, seen.ecx, seen.edx}),
                      std::vector<uint32_t>({want.eax, want.ebx, want.ecx, want.edx}))
                << "cpu " << cpu << " leaf 0x" << std::hex << entry.leaf << " sub-leaf " << entry.subleaf;
        }
    }
    affinity.RestoreAffinity();
}

}  // namespace
