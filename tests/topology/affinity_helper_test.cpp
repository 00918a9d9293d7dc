/*
 * These tests check AffinityHelper inside forked children, since the helper captures the process
 * affinity and processor count only once per process. simcpu::Present describes each simulated
 * machine by its online processor count, the kernel's own set size in bytes and an error code for
 * the affinity read. Each child joins its observations into one space-separated string, which the
 * parent compares with the expected text.
 */
#include "platform/affinity_helper.h"

#include "child_process.h"
#include "simulated_cpus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <string>

namespace {

// Bools and ints widen to long, so true prints as 1; for example, Join({5, true, -1}) gives "5 1
// -1" and an empty list gives "".
std::string Join(std::initializer_list<long> values) {
    std::string text;
    for (long value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(value);
    }
    return text;
}

// The first construction reads the process affinity with a set that grows by 1024 processors
// while the kernel answers EINVAL (its own set is larger).
struct CaptureCase {
    const char* behaviour;
    int onlineCpus;
    size_t kernelSetBytes;
    // The highest processor index the captured set covers, or 0 when no set was read. For example,
    // with 5000 processors the set grows 1024, 2048, 3072, 4096, 5120 bits: four steps to 5119.
    uint32_t expectedSetSize;
};

class AffinityCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(AffinityCapture, GrowsTheSetUntilTheKernelAcceptsIt) {
    const CaptureCase& row = GetParam();
    const std::string seen = RunInChildProcess([&] {
        simcpu::Present({row.onlineCpus, row.kernelSetBytes, 0});
        AffinityHelper helper;
        // Pinning the last online processor succeeds only when the captured set reaches that
        // index.
        const bool pinnedLast = helper.SetAffinity(static_cast<uint64_t>(row.onlineCpus - 1));
        return Join({AffinityHelper::GetSetSize(), helper.GetOnlineCpuCount(), pinnedLast,
                     pinnedLast ? simcpu::CurrentCpu() : -1});
    });
    const bool usable = row.expectedSetSize != 0;
    EXPECT_EQ(seen, Join({row.expectedSetSize, row.onlineCpus, usable, usable ? row.onlineCpus - 1 : -1}));
}

INSTANTIATE_TEST_SUITE_P(
    Machines, AffinityCapture,
    testing::Values(CaptureCase{"sixteen processors fit the first set", 16, 0, 1023},
                    CaptureCase{"a kernel set of 192 bytes needs one step", 1500, 192, 2047},
                    CaptureCase{"five thousand processors need four steps", 5000, 0, 5119},
                    CaptureCase{"a kernel set beyond 65535 processors is never read", 70000, 0, 0}));

TEST(AffinityHelper, AReadFailingOtherwiseLeavesNoSetAndPinningFails) {
    const std::string seen = RunInChildProcess([] {
        // ESRCH is not EINVAL, so the read fails outright: no set (size 0) and no pinning, while
        // the online count of 8 is still reported.
        simcpu::Present({8, 0, ESRCH});
        AffinityHelper helper;
        return Join({AffinityHelper::GetSetSize(), helper.SetAffinity(0), helper.GetOnlineCpuCount()});
    });
    EXPECT_EQ(seen, "0 0 8");
}

TEST(AffinityHelper, AnIndexBeyondTheSetOrTheOnlineProcessorsIsRefused) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({16, 0, 0});
        AffinityHelper helper;
        // Pinning to 5 first makes CurrentCpu show that the two refused calls leave the earlier
        // pin in place.
        helper.SetAffinity(5);
        // 1023 is the last bit of the 128-byte set but no online processor; 1024 lies beyond
        // the set, which leaves it empty.
        return Join({helper.SetAffinity(1023), helper.SetAffinity(1024), simcpu::CurrentCpu()});
    });
    EXPECT_EQ(seen, "0 0 5");
}

TEST(AffinityHelper, RestoreReappliesTheSavedAffinitiesNewestFirst) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({8, 0, 0});
        AffinityHelper helper;
        std::string trail;
        helper.SetAffinity(3);
        helper.SaveAffinity();
        helper.SetAffinity(5);
        helper.SaveAffinity();
        helper.SetAffinity(7);
        trail += std::to_string(simcpu::CurrentCpu());
        helper.RestoreAffinity();
        trail += " " + std::to_string(simcpu::CurrentCpu());
        helper.RestoreAffinity();
        trail += " " + std::to_string(simcpu::CurrentCpu());
        // With the saved stack empty, the thread stays pinned to processor 3 alone, hence "3/1".
        helper.RestoreAffinity();  // nothing saved any more
        trail += " " + std::to_string(simcpu::CurrentCpu()) + "/" + std::to_string(simcpu::AllowedCpuCount());
        return trail;
    });
    EXPECT_EQ(seen, "7 5 3 3/1");
}

TEST(AffinityHelper, ResetGivesBackTheProcessAffinityAndDropsSavedOnes) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({8, 0, 0});
        AffinityHelper helper;
        helper.SetAffinity(2);
        helper.SaveAffinity();
        helper.SetAffinity(6);
        helper.ResetAffinity();
        const int afterReset = simcpu::AllowedCpuCount();
        // The reset discarded the saved pin on 2, so this restore has nothing to reapply and all 8
        // stay allowed.
        helper.RestoreAffinity();
        return Join({afterReset, simcpu::AllowedCpuCount()});
    });
    EXPECT_EQ(seen, "8 8");
}

TEST(AffinityHelper, TheProcessorCountIsCapturedOnceForTheProcess) {
    const std::string seen = RunInChildProcess([] {
        simcpu::Present({4, 0, 0});
        AffinityHelper first;
        // The second helper still reports 4 because the count was captured by the first
        // construction.
        simcpu::Present({12, 0, 0});
        AffinityHelper second;
        return Join({first.GetOnlineCpuCount(), second.GetOnlineCpuCount()});
    });
    EXPECT_EQ(seen, "4 4");
}

// The real thing on this machine: processor 0 is always online.
TEST(AffinityHelper, PinsTheCallingThreadOnThisMachine) {
    const std::string seen = RunInChildProcess([] {
        AffinityHelper helper;
        // Saving before pinning lets RestoreAffinity bring back the child's starting set, which
        // the last check compares with the online count.
        helper.SaveAffinity();
        const bool pinned = helper.SetAffinity(0);
        cpu_set_t set;
        CPU_ZERO(&set);
        pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
        const int onlyZero = CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set);
        helper.RestoreAffinity();
        CPU_ZERO(&set);
        pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
        return Join({pinned, onlyZero, CPU_COUNT(&set) == helper.GetOnlineCpuCount()});
    });
    EXPECT_EQ(seen, "1 1 1");
}

}  // namespace
