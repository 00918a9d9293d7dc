#include "platform/cpu_topology.h"

#include "machines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// What detection must find on one machine (read on its processor 0).
struct Detection {
    SimulatedMachine (*machine)();
    int vendor;
    uint32_t logicalPerPackage;
    uint32_t coresPerPackage;
    int packageShift;
    int threadShift;
    int dieShift;
    uint32_t apicIdsPerDie;
};

std::string Describe(const CpuTopology& t) {
    std::ostringstream text;
    text << "vendor " << int(t.GetVendor()) << " logical " << t.GetLogicalPerPackage() << " cores "
         << t.GetCoresPerPackage() << " shifts " << int(t.GetPackageShift()) << "/" << int(t.GetThreadShift())
         << "/" << int(t.GetDieShift()) << " apicIdsPerDie " << t.GetApicIdsPerDie();
    return text.str();
}

std::string Describe(const Detection& d) {
    std::ostringstream text;
    text << "vendor " << d.vendor << " logical " << d.logicalPerPackage << " cores " << d.coresPerPackage
         << " shifts " << d.packageShift << "/" << d.threadShift << "/" << d.dieShift << " apicIdsPerDie "
         << d.apicIdsPerDie;
    return text.str();
}

class TopologyDetection : public testing::TestWithParam<Detection> {};

TEST_P(TopologyDetection, FindsTheVendorRuleResult) {
    SimulatedKernelMode kernel(GetParam().machine());
    CpuTopology topology(&kernel);
    EXPECT_EQ(Describe(topology), Describe(GetParam())) << kernel.Machine().name;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, TopologyDetection,
    testing::Values(
        // Intel: leaf 0xB, leaf 4 with the Core 2 die rule, leaf 0xB on a two-package board.
        Detection{machines::IntelCoreI9_9900K, 2, 16, 8, 4, 1, 0, 0},
        Detection{machines::IntelCore2QuadQ6600, 2, 4, 4, 2, 0, 1, 2},
        Detection{machines::DualIntelXeonE5_2670, 2, 32, 16, 5, 1, 0, 0},
        // Intel without leaves 4 and 0xB: NetBurst HTT pair; no HTT at all; no CPUID leaves.
        Detection{machines::IntelPentium4HT, 2, 2, 1, 1, 1, 0, 0},
        Detection{machines::DualPentiumIII, 2, 1, 1, 0, 0, 0, 0},
        Detection{machines::Intel486, 2, 1, 1, 0, 0, 0, 0},
        // Presler: one APIC ID per die.
        Detection{machines::IntelPentiumD950, 2, 2, 2, 1, 0, 0, 1},
        // Leaf 0xB whose package level is narrower than its thread level: no cores.
        Detection{machines::HypervisorWithEmptyPackageLevel, 2, 1, 0, 0, 1, 0, 0},
        // Leaf 0xB whose level number does not advance: the walk stops after the repeat.
        Detection{machines::StuckExtendedTopology, 2, 8, 4, 3, 1, 0, 0},
        // AMD: leaf 0x8000001E with 0x80000008; 0x80000008 alone (K8, K10 one and two dies).
        Detection{machines::AmdRyzen9_3950X, 1, 32, 16, 7, 1, 7, 128},
        Detection{machines::AmdRyzen9_7950X, 1, 32, 16, 7, 1, 7, 128},
        Detection{machines::AmdAthlon64X2, 1, 2, 2, 1, 0, 0, 0},
        Detection{machines::AmdPhenomIIX6, 1, 6, 6, 3, 0, 0, 0},
        Detection{machines::AmdOpteron6174, 1, 12, 12, 4, 0, 2, 6},
        // Centaur: leaf 4 plus the Nano die; Nano parts with paired APIC IDs.
        Detection{machines::ViaNanoX2, 3, 2, 2, 1, 0, 2, 4},
        Detection{machines::ViaNanoPaired, 3, 4, 4, 2, 1, 2, 4},
        // Any other vendor: leaf 1 alone.
        Detection{machines::HygonDhyana, 0, 16, 16, 4, 0, 0, 0}));

TEST(TopologyDetection, MasksCoverTheBitsBelowEachShift) {
    SimulatedKernelMode kernel(machines::AmdOpteron6174());
    CpuTopology topology(&kernel);
    EXPECT_EQ(topology.GetPackageMask(), 0xFu);
    EXPECT_EQ(topology.GetThreadMask(), 0x0u);
    EXPECT_EQ(topology.GetDieMask(), 0x3u);
}

TEST(TopologyDetection, WithoutHardwareAccessEveryProcessorIsItsOwnPackage) {
    CpuTopology topology(nullptr);
    EXPECT_EQ(Describe(topology), "vendor 0 logical 1 cores 1 shifts 0/0/0 apicIdsPerDie 0");
}

TEST(CpuTopologyBits, BitsForIsTheFloorOfLog2) {
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {128, 7}, {0xFFFFFFFF, 31}};
    for (const auto& [n, bits] : cases) {
        EXPECT_EQ(CpuTopology::BitsFor(n), bits) << n;
    }
}

// APIC IDs that the walk machines do not reach: the K10 die rule and the Presler die.
struct Split {
    SimulatedMachine (*machine)();
    uint32_t apicId;
    int package, die, node, core, thread;
};

class TopologyDecompose : public testing::TestWithParam<Split> {};

TEST_P(TopologyDecompose, SplitsTheApicId) {
    const Split& row = GetParam();
    SimulatedKernelMode kernel(row.machine());
    CpuTopology topology(&kernel);
    ThreadLocation location;
    ASSERT_TRUE(topology.Decompose(row.apicId, &location));
    EXPECT_EQ(location.package, row.package);
    EXPECT_EQ(location.die, row.die);
    EXPECT_EQ(location.node, row.node);
    EXPECT_EQ(location.complex, 0);
    EXPECT_EQ(location.core, row.core);
    EXPECT_EQ(location.thread, row.thread);
}

INSTANTIATE_TEST_SUITE_P(
    ApicIds, TopologyDecompose,
    testing::Values(Split{machines::AmdOpteron6174, 5, 0, 0, 0, 5, 0},    // last core of the first die
                    Split{machines::AmdOpteron6174, 6, 0, 1, 1, 6, 0},    // first core of the second die
                    Split{machines::AmdOpteron6174, 16 + 7, 1, 1, 1, 7, 0},  // second package
                    Split{machines::AmdPhenomIIX6, 5, 0, 0, 0, 5, 0},     // six cores: one die
                    Split{machines::IntelPentiumD950, 1, 0, 1, 0, 1, 0},
                    Split{machines::ViaNanoPaired, 3, 0, 0, 0, 1, 1},
                    Split{machines::Intel486, 0, 0, 0, 0, 0, 0}));

}  // namespace
