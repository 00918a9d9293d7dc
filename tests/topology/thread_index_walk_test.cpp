/*
 * Checks CThreadIndex on simulated machines. Each walk runs in a child process where simcpu
 * presents the machine's processor count, and its report is compared line by line with the
 * expected one, including whether the thread's affinity was restored. Further tests check which
 * processor numbers GetThreadLocation answers for, and what GetApicId returns with and without the
 * MP table.
 */
#include "platform/thread_index.h"

#include "child_process.h"
#include "expected_walks.h"
#include "machines.h"
#include "simulated_cpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ThreadIndexWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ThreadIndexWalk, PlacesEveryProcessorAndCountsThePackage) {
    const WalkCase& c = GetParam();
    const std::string report = RunInChildProcess([&] {
        const SimulatedMachine machine = c.machine();
        // Presents as many processors as the machine lists, so the walk and the affinity check
        // below count the same set.
        simcpu::Present({static_cast<int>(machine.processors.size()), 0, 0});
        SimulatedKernelMode kernel(machine);
        CThreadIndex index(&kernel, c.useMpTable);
        std::string text = WalkReport(index);
        // The walk leaves the thread where it was: free to run on every processor.
        if (simcpu::AllowedCpuCount() != static_cast<int>(machine.processors.size())) {
            text += "affinity not restored\n";
        }
        return text;
    });
    const std::vector<std::string> seen = ReportLines(report);
    const std::vector<std::string> expected = ReportLines(ExpectedReport(c.counts, c.places));
    // Sizes are asserted first so the loop reads only lines both vectors hold; a mismatch prints
    // the whole report.
    ASSERT_EQ(seen.size(), expected.size()) << report;
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, ThreadIndexWalk, testing::ValuesIn(ExpectedWalks()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return WalkCaseName(info.param); });

TEST(ThreadIndex, AnswersOnlyForProcessorsTheWalkSaw) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({4, 0, 0});
        SimulatedKernelMode kernel(machines::IntelCore2QuadQ6600());
        CThreadIndex index(&kernel, false);
        ThreadLocation location;
        // The expected "100": processor 3 of the four present is placed, while 4 lies past them
        // and -1 is negative.
        return std::to_string(index.GetThreadLocation(3, &location)) +
               std::to_string(index.GetThreadLocation(4, &location)) +
               std::to_string(index.GetThreadLocation(-1, &location));
    });
    EXPECT_EQ(seen, "100");
}

TEST(ThreadIndex, GetApicIdReadsTheProcessorTheCallerPinned) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({32, 0, 0});
        SimulatedKernelMode kernel(machines::DualIntelXeonE5_2670());
        CThreadIndex index(&kernel, false);
        AffinityHelper affinity;
        std::string ids;
        for (uint32_t cpu : {0u, 9u, 31u}) {
            // Pinning first makes the simulated kernel's current processor, and so its CPUID
            // answer, that processor's.
            affinity.SetAffinity(cpu);
            ids += std::to_string(index.GetApicId(cpu)) + " ";
        }
        return ids;
    });
    EXPECT_EQ(seen, "0 34 47 ");
}

TEST(ThreadIndex, GetApicIdFallsBackToTheProcessorNumberWithoutATableEntry) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({2, 0, 0});
        SimulatedKernelMode kernel(machines::DualPentiumIII());
        CThreadIndex index(&kernel, true);
        // Processor 1 gives 1 and 0x105 gives 5, its low byte, as the expected text shows.
        return std::to_string(index.GetApicId(1)) + " " + std::to_string(index.GetApicId(0x105));
    });
    EXPECT_EQ(seen, "1 5");
}

}  // namespace
