// RDTSC and RDTSCP of a program under scripts/simrun: the probe reads the counter with the
// instructions themselves, and what it reads must be its simulated processor's MSR 0x10 at the
// machine's rate, with the processor number as TSC_AUX, in every thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "preload/simrun_shell.h"
#include "sim/preload/preload_stats.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kStart = 0x10000000000ull;     // every processor's counter at load...
constexpr uint64_t kAheadStart = 0x70000000000ull;  // ...but processor 2's
constexpr int kFixtureCpus = 4;

// Four processors whose counters run at 1 GHz, processor 2's far ahead of the others.
const char* const kFixture = R"(name tsc-fixture
description "four processors with their time-stamp counters at 1 GHz"
cpus 4
cpuid 0 = 0xB 0 0 0
vendor "GenuineIntel"
cpuid 1 = 0x000206A7 0x00100800 0x1FBAE3BF 0xBFEBFBFF
msr 0x10 live counter hz=1e9 start=0x10000000000
cpu 2 msr 0x10 live counter hz=1e9 start=0x70000000000
)";

struct CounterReading {
    uint64_t rdtsc = 0, rdtscp = 0;
    unsigned aux = ~0u;
};

struct ProbeRun {
    ShellResult shell;
    double seconds = 0;  // the whole run, machine load included
    std::vector<CounterReading> cpus;
    uint64_t rateTicks = 0, rateNs = 0;
    CounterReading thread;
    uint64_t executed = 0;
    size_t clockStackThroughLibrary = 0, clockStackThroughSystemCall = 0;
};

ProbeRun RunProbe(const std::string& machine, const std::string& environment = "")
{
    ProbeRun run;
    const auto start = std::chrono::steady_clock::now();
    run.shell = Shell(environment + " " + Simrun(machine + " -- '" + TSC_PROBE + "' 2>&1"));
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::istringstream lines(run.shell.output);
    std::string kind;
    while (lines >> kind) {
        if (kind == "tsc") {
            size_t cpu = 0;
            CounterReading r;
            lines >> cpu >> r.rdtsc >> r.rdtscp >> r.aux;
            if (run.cpus.size() <= cpu)
                run.cpus.resize(cpu + 1);
            run.cpus[cpu] = r;
        } else if (kind == "rate") {
            lines >> run.rateTicks >> run.rateNs;
        } else if (kind == "thread") {
            lines >> run.thread.aux >> run.thread.rdtscp;
        } else if (kind == "clockstack") {
            lines >> run.clockStackThroughLibrary >> run.clockStackThroughSystemCall;
        } else if (kind == "executed") {
            lines >> run.executed;
        } else {
            std::string rest;
            std::getline(lines, rest);
        }
    }
    return run;
}

class TscTrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ardentis-tsc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        fixture_ = (directory_ / "tsc-fixture.machine").string();
        std::ofstream(fixture_) << kFixture;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    fs::path directory_;
    std::string fixture_;
};

// The counter a processor shows lies between its start and where it can have got to in the
// run's whole time at 1 GHz; processor 2's is its own, far ahead.
TEST_F(TscTrap, EachThreadReadsItsSimulatedProcessorsCounterAndNumber)
{
    const ProbeRun run = RunProbe(fixture_);
    ASSERT_EQ(run.shell.exitCode, 0) << run.shell.output;
    ASSERT_EQ(run.cpus.size(), static_cast<size_t>(kFixtureCpus)) << run.shell.output;
    const uint64_t reach = static_cast<uint64_t>(run.seconds * 1e9) + 1;
    for (int cpu = 0; cpu < kFixtureCpus; cpu++) {
        const CounterReading& r = run.cpus[cpu];
        const uint64_t start = cpu == 2 ? kAheadStart : kStart;
        SCOPED_TRACE("cpu " + std::to_string(cpu));
        EXPECT_GE(r.rdtsc, start);
        EXPECT_LE(r.rdtsc, start + reach);
        EXPECT_GE(r.rdtscp, r.rdtsc) << "RDTSCP reads the same counter, later";
        EXPECT_LE(r.rdtscp, start + reach);
        EXPECT_EQ(r.aux, static_cast<unsigned>(cpu)) << "TSC_AUX is the processor number";
    }
    // A thread created while its creator is pinned to the last processor traps as well and
    // reads that processor's counter.
    EXPECT_EQ(run.thread.aux, static_cast<unsigned>(kFixtureCpus - 1));
    EXPECT_GE(run.thread.rdtscp, kStart);
    EXPECT_LE(run.thread.rdtscp, kStart + reach);
}

// The counter runs at the machine's rate against the host's clock, which clock_gettime (the
// vDSO's own counter reads) still gives: the 100 ms sleep lasts about 100 ms.
TEST_F(TscTrap, CounterRunsAtTheMachinesRateWhileTheHostClockKeepsItsTime)
{
    const struct {
        std::string machine;
        double ghz;
    } cases[] = {{fixture_, 1.0}, {"ryzen9-3950x", 3.5}, {"sandy-bridge-desktop", 3.4}, {"pentium-mmx", 0.23333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        const ProbeRun run = RunProbe(c.machine);
        ASSERT_EQ(run.shell.exitCode, 0) << run.shell.output;
        EXPECT_GE(run.rateNs, 100000000u);
        EXPECT_LT(run.rateNs, 2000000000u);
        ASSERT_GT(run.rateNs, 0u);
        EXPECT_NEAR(static_cast<double>(run.rateTicks) / static_cast<double>(run.rateNs), c.ghz, c.ghz * 0.02);
    }
}

// A thread that never reads the counter itself takes no trap when it reads the clock: its
// stack holds no signal frame (over a kilobyte on any x86-64 host: registers, signal
// information and the floating-point state), as on a real machine. Reading the clock
// through the C library writes no more of it than the system call alone does.
TEST_F(TscTrap, AThreadThatOnlyReadsTheClockTakesNoTrap)
{
    const ProbeRun run = RunProbe(fixture_);
    ASSERT_EQ(run.shell.exitCode, 0) << run.shell.output;
    ASSERT_GT(run.clockStackThroughSystemCall, 0u) << run.shell.output;
    constexpr size_t kLessThanASignalFrame = 1024;
    EXPECT_LT(run.clockStackThroughLibrary, run.clockStackThroughSystemCall + kLessThanASignalFrame);
}

// The preload's figures count the program's trapped instructions (beside its CPUIDs).
TEST_F(TscTrap, StatisticsCountTheTrappedInstructions)
{
    const std::string statsPath = (directory_ / "stats").string();
    const ProbeRun run = RunProbe(fixture_, "PELMIX_SIM_STATS='" + statsPath + "'");
    ASSERT_EQ(run.shell.exitCode, 0) << run.shell.output;
    ASSERT_GT(run.executed, 0u);
    preload_stats_block stats{};
    std::ifstream(statsPath, std::ios::binary).read(reinterpret_cast<char*>(&stats), sizeof(stats));
    ASSERT_EQ(stats.magic, PRELOAD_STATS_MAGIC);
    ASSERT_EQ(stats.version, PRELOAD_STATS_VERSION);
    // The program's own, and the C library's clock reads that still go through the vDSO.
    EXPECT_GE(stats.rdtscs, run.executed);
}

}  // namespace
