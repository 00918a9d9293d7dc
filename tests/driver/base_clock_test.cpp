// The base clock: APIC timer input ticks per PM-timer window, through the memory-mapped
// APIC and through the x2APIC MSRs, measured on the manual clock so results are exact.
#include <gtest/gtest.h>

#include <cmath>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;
using coretest::Logged;

constexpr uint64_t kAccessNs = 40;  // simulated time each hardware access takes
constexpr uint32_t kLvtOneShot = 0x000000EF;  // unmasked, vector 0xEF
constexpr uint32_t kLvtPeriodic = 0x000200EF;
constexpr uint32_t kDivideBy1 = 0xB;

// Bus clock ticks in one window of 3579545 / rate PM-timer ticks.
double TicksPerWindow(double busHz, uint32_t rate) {
    uint32_t window = 3579545u / rate;
    return busHz * window / 3579545.0;
}

class BaseClockTest : public CoreTest {
protected:
    void Load(const std::string& machine) {
        LoadMachine(machine);
        GetPMTimerPort();
        sim::UseManualClock(kAccessNs);
        sim::ClearLog();
    }

    // Programs the APIC timer of processor 0 through its page, as an operating system would.
    static void ProgramXapicTimer(uint32_t lvt, uint32_t divide, uint32_t initial) {
        auto* page = static_cast<uint8_t*>(pelmix_ioremap_cache(0xFEE00000ull, 0x1000));
        ASSERT_NE(page, nullptr);
        pelmix_mmio_write32(page + 0x3E0, divide);
        pelmix_mmio_write32(page + 0x320, lvt);
        pelmix_mmio_write32(page + 0x380, initial);
        pelmix_iounmap(page);
    }
};

TEST_F(BaseClockTest, RecoversTheBusClockThroughEitherApicInterface) {
    struct Case {
        const char* machine;
        double busHz;
        uint32_t rate;
        const char* entryLine;
        const char* dividerLine;
    } cases[] = {
        {"intel-desktop", 24e6, 1000, "misc 173", "ulDiv:\t\t0x0000000000000002"},
        {"intel-desktop", 24e6, 100, "misc 173", "ulDiv:\t\t0x0000000000000002"},
        {"core2-duo", 333.333e6, 1000, "misc 34", "ulDiv:\t\t0x00000002"},
        {"core2-duo", 333.333e6, 4000, "misc 34", "ulDiv:\t\t0x00000002"},
    };
    for (const Case& c : cases) {
        Load(c.machine);
        u32 ticks = GetBaseClock(c.rate);
        double expected = TicksPerWindow(c.busHz, c.rate);
        EXPECT_NEAR(ticks, expected, expected * 0.01) << c.machine << " rate " << c.rate;
        EXPECT_TRUE(Logged(c.entryLine)) << c.machine;
        EXPECT_TRUE(Logged(c.dividerLine)) << c.machine;
        EXPECT_TRUE(Logged("ulAPICStart > ulAPICEnd")) << c.machine;
    }
}

TEST_F(BaseClockTest, MaskedTimerIsStartedFromAllOnes) {
    Load("core2-duo");
    GetBaseClockLegacy(1000);
    EXPECT_TRUE(Logged("APIC Address = 0x00000000FEE00000"));
    EXPECT_TRUE(Logged("It's Win8+!"));
    EXPECT_TRUE(Logged("ulApicInit:\t0xFFFFFFFF"));
    EXPECT_TRUE(Logged("ulOldLVT:\t\t0x00010000"));
    EXPECT_EQ(sim::OutstandingAllocations(), 0);
}

TEST_F(BaseClockTest, DividerIsFactoredBackIn) {
    Load("cpus 1\ncpuid 0 = 1 0 0 0\napic bus-mhz=200 divide=0x3\npm-timer port=0x408\nacpi FACP\n");
    u32 ticks = GetBaseClock(1000);
    EXPECT_NEAR(ticks, TicksPerWindow(200e6, 1000), TicksPerWindow(200e6, 1000) * 0.01);
    EXPECT_TRUE(Logged("ulReadback:\t0x00000003"));
    EXPECT_TRUE(Logged("ulDiv:\t0x00000010"));
}

TEST_F(BaseClockTest, PmTimerWrapDuringTheWindowCountsOn) {
    struct Case {
        uint32_t rate;
        double tolerance;
    } cases[] = {
        {111860, 0.04},  // a window of 0x20 ticks: 0xFFFFF0 to 0x000010
        {3579, 0.01},    // a window of 1000 ticks across the wrap
    };
    for (const Case& c : cases) {
        Load("intel-desktop");
        sim::SetPmTimer(0xFFFFF0);
        u32 ticks = GetBaseClock(c.rate);
        double expected = TicksPerWindow(24e6, c.rate);
        EXPECT_NEAR(ticks, expected, expected * c.tolerance) << c.rate;
    }
}

TEST_F(BaseClockTest, TimerReachingZeroEndsTheWaitEarly) {
    Load("core2-duo");
    ProgramXapicTimer(kLvtOneShot, kDivideBy1, 50000);  // 150 µs of a 1 ms window
    uint64_t start = sim::NowNs();
    u32 ticks = GetBaseClock(1000);
    // The 150 µs run, then two more looks at the timer (nobody re-arms it), one after a
    // 500 µs sleep: still short of the window.
    EXPECT_LT(sim::NowNs() - start, 800000u);
    EXPECT_TRUE(Logged("ulApicInit:\t0x0000C350"));  // the operating system's timer is left alone
    double expected = TicksPerWindow(333.333e6, 1000);
    EXPECT_NEAR(ticks, expected, expected * 0.01);
}

TEST_F(BaseClockTest, PeriodicReloadDuringTheWindowGivesZero) {
    Load("core2-duo");
    ProgramXapicTimer(kLvtPeriodic, kDivideBy1, 1000000);
    sim::AdvanceClock(2997000);  // about 1000 ticks before the reload
    EXPECT_EQ(GetBaseClock(1000), 0u);
    EXPECT_FALSE(Logged("ulAPICStart > ulAPICEnd"));
    EXPECT_TRUE(Logged("ulRet:\t\t0x00000000"));
}

TEST_F(BaseClockTest, X2ApicTimerIsProgrammedThroughMsrs) {
    Load("intel-desktop");
    ASSERT_EQ(WriteMsr(0x83E, kDivideBy1), 0);
    ASSERT_EQ(WriteMsr(0x832, kLvtOneShot), 0);
    ASSERT_EQ(WriteMsr(0x838, 4800), 0);  // 200 µs at 24 MHz
    u32 ticks = GetBaseClockX2Apic(1000);
    EXPECT_TRUE(Logged("ulReadback:\t0x0000000000000007"));
    double expected = TicksPerWindow(24e6, 1000);
    EXPECT_NEAR(ticks, expected, expected * 0.01);
}

// A Linux guest of QEMU: the kernel's tick re-arms the one-shot APIC timer every 4 ms from
// its interrupt. Watched with interrupts on, the count jumped back up in the middle of the
// window and the measurement answered 0 or a fraction of the clock; with them off, every
// phase of the tick gives QEMU's 1 GHz, and the kernel's timer runs on afterwards.
TEST_F(BaseClockTest, KernelTickOnTheTimerDoesNotDisturbTheMeasurement) {
    Load("qemu-nehalem-guest");
    const double expected = TicksPerWindow(1e9, 200);
    for (uint64_t phaseNs : {0u, 700000u, 1900000u, 2600000u, 3300000u}) {
        sim::AdvanceClock(phaseNs);
        u32 ticks = GetBaseClock(200);
        EXPECT_NEAR(ticks, expected, expected * 0.002) << "tick phase " << phaseNs;
        auto* page = static_cast<uint8_t*>(pelmix_ioremap_cache(0xFEE00000ull, 0x1000));
        ASSERT_NE(page, nullptr);
        EXPECT_NE(pelmix_mmio_read32(page + 0x390), 0u) << "the kernel's tick stopped";
        EXPECT_EQ(pelmix_mmio_read32(page + 0x320), 0xECu);
        pelmix_iounmap(page);
    }
    EXPECT_TRUE(Logged("ulDiv:\t\t0x00000010"));
}

TEST_F(BaseClockTest, LongWindowIsCutShortAndScaled) {
    Load("core2-duo");
    uint64_t start = sim::NowNs();
    u32 ticks = GetBaseClock(10);  // a 100 ms window
    EXPECT_LT(sim::NowNs() - start, 20000000u);  // interrupts stay off for about 10 ms only
    double expected = TicksPerWindow(333.333e6, 10);
    EXPECT_NEAR(ticks, expected, expected * 0.01);
}

TEST_F(BaseClockTest, MissingTimersGiveTheFailureCodes) {
    Load("intel-no-pm-timer");
    EXPECT_EQ(GetBaseClock(1000), BASE_CLOCK_NO_PM_TIMER);
    EXPECT_EQ(GetBaseClockX2Apic(1000), BASE_CLOCK_NO_PM_TIMER);

    Load("cpus 1\ncpuid 0 = 1 0 0 0\npm-timer port=0x408\nacpi FACP\n");  // no local APIC
    EXPECT_EQ(RetrieveAPICAddress(), 0u);
    EXPECT_EQ(GetBaseClock(1000), BASE_CLOCK_NO_APIC);
    EXPECT_TRUE(Logged("APIC Address = 0x0000000000000000"));
}

TEST_F(BaseClockTest, ApicPageThatCannotBeMappedIsReportedAsNoApic) {
    Load("core2-duo");
    sim::InjectFault(sim::Fault::IoRemap);
    EXPECT_EQ(GetBaseClockLegacy(1000), BASE_CLOCK_NO_APIC);
}

TEST_F(BaseClockTest, ApicAddressTakesBits12To47) {
    Load("cpus 1\nmsr 0x1B 0xFFFF123456789D00\n");
    EXPECT_EQ(RetrieveAPICAddress(), 0x0000123456789000ull);
    EXPECT_TRUE(Logged("misc 297"));
}

TEST_F(BaseClockTest, RateAboveThePmTimerFrequencyMeasuresNothing) {
    Load("core2-duo");
    EXPECT_EQ(GetBaseClock(4000000), 0u);
    EXPECT_EQ(GetBaseClock(0), 0u);
}

TEST_F(BaseClockTest, MeasuresTheApicOfTheCallingProcessor) {
    Load("core2-duo");
    sim::SetCurrentCpu(1);
    ProgramXapicTimer(kLvtOneShot, kDivideBy1, 50000);
    sim::SetCurrentCpu(0);
    GetBaseClock(1000);
    EXPECT_TRUE(Logged("ulApicInit:\t0xFFFFFFFF"));  // processor 0's timer was idle
}

}  // namespace
