/*
 * Tests the timers behind IHwTimer. PM and HPET counts come from a ScriptedTimerKernel script,
 * while CCtlTimer uses the real monotonic clock or a clock id the kernel rejects. The tests cover
 * the PM timer's 24-bit wrap, the HPET frequency, frequency text, timers that cannot start,
 * calibration, and OptimalHwTimer's choice. That choice tries the monotonic clock first, then PM,
 * then HPET, and falls back to a dummy that answers zero.
 */
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ctl_timer.h"
#include "platform/hpet_timer.h"
#include "platform/optimal_hw_timer.h"
#include "platform/pm_timer.h"
#include "platform/scripted_timer_kernel.h"

namespace {

// A clock id the kernel rejects: a machine without a usable monotonic clock.
constexpr clockid_t kNoSuchClock = static_cast<clockid_t>(0x7FFFFF00);
constexpr uint32_t kHpetFrequencyHz = 14318180;

// True only when CLOCK_MONOTONIC reports a resolution of exactly 1 ns; tests whose expected
// frequency depends on that resolution skip or drop that check otherwise.
bool HasNanosecondClock() {
    timespec resolution{};
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 && resolution.tv_sec == 0 && resolution.tv_nsec == 1;
}

TEST(PmTimerTest, DeltaUsesTheLow24BitsAndHandlesTheWrap) {
    const struct {
        const char* what;
        uint64_t last;
        uint64_t current;
        uint64_t delta;
    } cases[] = {
        {"counter wraps", 0xFFFFF0, 0x000010, 0x20},
        {"counter runs forward", 0x000100, 0x000180, 0x80},
        {"bits above the counter are ignored", 0x12FFFFF0, 0x34000010, 0x20},
        {"no tick in between", 0x123456, 0x123456, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTimerKernel kernel;
        kernel.pm.present = true;
        // Init takes the first scripted count, Start the second and GetDelta the third. In the
        // wrap case, 0xFFFFF0 to 0x000010 is 0x10 up to 2^24 plus 0x10, giving 0x20. The third
        // case masks down to those same two values.
        kernel.pm.counts = {0, c.last, c.current};
        CPmTimer timer(&kernel);
        ASSERT_TRUE(timer.Init());
        ASSERT_TRUE(timer.Start());
        EXPECT_EQ(c.delta, timer.GetDelta());
        EXPECT_EQ(c.current & 0xFFFFFF, timer.GetLastCount());
    }
}

TEST(HpetTimerTest, CountsAtTheFrequencyOfItsFirstReading) {
    ScriptedTimerKernel kernel;
    kernel.hpet.present = true;
    kernel.hpet.frequencyHz = kHpetFrequencyHz;
    // Init consumes the 7, so only Start's 1000 and Stop's reading, two seconds of ticks later,
    // decide the elapsed count.
    kernel.hpet.counts = {7, 1000, 1000 + 2 * uint64_t{kHpetFrequencyHz}};
    CHpetTimer timer(&kernel);
    ASSERT_TRUE(timer.Init());
    EXPECT_EQ(kHpetFrequencyHz, timer.GetFrequency());
    EXPECT_EQ(64u, timer.GetCounterBits());
    ASSERT_TRUE(timer.Start());
    ASSERT_TRUE(timer.Stop());
    EXPECT_EQ(2 * uint64_t{kHpetFrequencyHz}, timer.GetElapsedTicks());
    EXPECT_DOUBLE_EQ(2.0, timer.ToSeconds(timer.GetElapsedTicks()));
}

TEST(HwTimerTest, FrequencyTextStepsUpToTheLargestFittingUnit) {
    ScriptedTimerKernel kernel;
    kernel.pm.present = kernel.hpet.present = true;
    // A value moves up a unit only when it is above 1000 of the current unit, and is printed with
    // three decimals. So 1000 Hz stays "1000.000 Hz" while 1001 Hz becomes "1.001 KHz".
    const struct {
        const char* what;
        uint32_t hpetFrequencyHz;
        const char* text;
    } hpetCases[] = {
        {"typical HPET", kHpetFrequencyHz, "14.318 MHz"},
        {"exactly 1000 stays in the smaller unit", 1000, "1000.000 Hz"},
        {"just above 1000 moves up", 1001, "1.001 KHz"},
        {"GHz is the largest unit", 4000000000u, "4.000 GHz"},
    };
    for (const auto& c : hpetCases) {
        SCOPED_TRACE(c.what);
        kernel.hpet.frequencyHz = c.hpetFrequencyHz;
        CHpetTimer hpet(&kernel);
        ASSERT_TRUE(hpet.Init());
        EXPECT_EQ(c.text, hpet.GetFrequencyText());
    }
    CPmTimer pm(&kernel);
    ASSERT_TRUE(pm.Init());
    // The script sets no PM frequency, so the text comes from the PM timer's own fixed rate:
    // 3579545 Hz rounds to 3.580 MHz.
    EXPECT_EQ("3.580 MHz", pm.GetFrequencyText());
    OptimalHwTimer::DummyTimer dummy;
    EXPECT_EQ("0.000 Hz", dummy.GetFrequencyText());
}

TEST(CtlTimerTest, AtOneNanosecondResolutionCountsAtOneGigahertz) {
    if (!HasNanosecondClock()) {
        GTEST_SKIP() << "monotonic clock resolution is not 1 ns here";
    }
    CCtlTimer timer;
    ASSERT_TRUE(timer.Init());
    EXPECT_EQ(1000000000u, timer.GetFrequency());
    EXPECT_EQ("1000.000 MHz", timer.GetFrequencyText());
    ASSERT_TRUE(timer.Start());
    // Two deltas are summed, so a single read that lands in the same nanosecond as the previous
    // one does not fail the check.
    EXPECT_GT(timer.GetDelta() + timer.GetDelta(), 0u);
}

// A clock that steps by a tick (the coarse monotonic clock: 1-10 ms) still counts
// nanoseconds: an interval comes out in seconds, not in ticks.
TEST(CtlTimerTest, ACoarseClockStillCountsNanoseconds) {
    CCtlTimer timer(CLOCK_MONOTONIC_COARSE);
    ASSERT_TRUE(timer.Init());
    EXPECT_EQ(1000000000u, timer.GetFrequency());
    ASSERT_TRUE(timer.Start());
    usleep(30000);
    ASSERT_TRUE(timer.Stop());
    const double seconds = timer.ToSeconds(timer.GetElapsedTicks());
    // 30 ms of sleep must measure above 15 ms even if the coarse clock lags by a tick, and a value
    // counted in ticks rather than nanoseconds would fall far outside these bounds.
    EXPECT_GT(seconds, 0.015);
    EXPECT_LT(seconds, 5.0);
}

TEST(HwTimerTest, UnavailableTimersCountNothing) {
    // Each way of being unavailable: a rejected clock id, a driver with neither timer present, and
    // no driver at all.
    ScriptedTimerKernel absent;
    CCtlTimer noClock(kNoSuchClock);
    CPmTimer noPm(&absent);
    CHpetTimer noHpet(&absent);
    CPmTimer noDriver(nullptr);
    IHwTimer* timers[] = {&noClock, &noPm, &noHpet, &noDriver};
    for (IHwTimer* timer : timers) {
        SCOPED_TRACE(timer->GetName());
        EXPECT_FALSE(timer->Init());
        EXPECT_FALSE(timer->Start());
        EXPECT_FALSE(timer->Stop());
        EXPECT_EQ(0u, timer->GetDelta());
        EXPECT_EQ(0.0, timer->ToSeconds(1000));
        EXPECT_FALSE(timer->Calibrate());
    }
}

TEST(HwTimerTest, CalibrationChecksTheCounterAdvancesAndLeavesTheTimerReset) {
    ScriptedTimerKernel kernel;
    kernel.pm.present = true;
    // The first reading returns 100 and each later one 50 more, so calibration sees the counter
    // advance.
    kernel.pm.counts = {100};
    kernel.pm.step = 50;
    CPmTimer advancing(&kernel);
    EXPECT_TRUE(advancing.Calibrate());
    EXPECT_TRUE(advancing.IsValid());
    // After calibration, the last count and the elapsed ticks read 0 rather than the values
    // calibration read.
    EXPECT_EQ(0u, advancing.GetLastCount());
    EXPECT_EQ(0u, advancing.GetElapsedTicks());

    // The script keeps its last count, and with step 0 every reading now returns that same value,
    // so calibration fails.
    kernel.pm.step = 0;
    CPmTimer frozen(&kernel);
    EXPECT_FALSE(frozen.Calibrate());
}

// Which timers the scripted machine offers; pmAdvances selects a PM step of 100 or 0, that is, a
// counter that moves or one that is frozen.
struct MachineTimers {
    bool monotonicClock;
    bool pm;
    bool pmAdvances;
    bool hpet;
};

TEST(OptimalHwTimerTest, ChoosesTheFirstTimerThatPassesCalibration) {
    // Every case passes the rejected clock id, so the monotonic clock is out. The choice then
    // falls to PM when its counter advances and to HPET otherwise; the expected frequency follows
    // the chosen timer.
    const struct {
        const char* what;
        MachineTimers machine;
        const char* chosen;
        uint64_t frequency;
    } cases[] = {
        {"PM timer behind a frozen counter is skipped", {false, true, false, true}, "HPET", kHpetFrequencyHz},
        {"PM timer before HPET", {false, true, true, true}, "PM", 3579545},
        {"HPET when it is the only one", {false, false, false, true}, "HPET", kHpetFrequencyHz},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTimerKernel kernel;
        kernel.pm.present = c.machine.pm;
        kernel.pm.step = c.machine.pmAdvances ? 100 : 0;
        kernel.hpet.present = c.machine.hpet;
        kernel.hpet.frequencyHz = kHpetFrequencyHz;
        kernel.hpet.step = 1000;
        OptimalHwTimer timer(&kernel, c.machine.monotonicClock ? CLOCK_MONOTONIC : kNoSuchClock);
        EXPECT_TRUE(timer.Init());
        EXPECT_STREQ(c.chosen, timer.GetChosenName());
        EXPECT_EQ(c.frequency, timer.GetFrequency());
    }
}

TEST(OptimalHwTimerTest, PrefersTheMonotonicClock) {
    ScriptedTimerKernel kernel;
    kernel.pm.present = kernel.hpet.present = true;
    kernel.pm.step = kernel.hpet.step = 100;
    OptimalHwTimer timer(&kernel);
    EXPECT_TRUE(timer.Init());
    EXPECT_STREQ("CTL", timer.GetChosenName());
    // Choosing the monotonic clock takes no reading from either scripted counter.
    EXPECT_EQ(0, kernel.pm.readings + kernel.hpet.readings);
    if (HasNanosecondClock()) {
        EXPECT_EQ("1000.000 MHz", timer.GetFrequencyText());
    }
}

// Used where OptimalHwTimer has chosen no real timer: every answer comes from the dummy, so Start
// and Stop fail and all counts, frequencies and seconds are zero.
void ExpectAnswersZeroEverywhere(OptimalHwTimer& timer) {
    EXPECT_STREQ("DummyTimer", timer.GetChosenName());
    EXPECT_FALSE(timer.Start());
    EXPECT_FALSE(timer.Stop());
    EXPECT_EQ(0u, timer.GetDelta());
    EXPECT_EQ(0.0, timer.ToSeconds(123456));
    EXPECT_EQ(0.0, timer.GetDeltaSeconds());
    EXPECT_EQ(0u, timer.GetLastCount());
    EXPECT_EQ(0u, timer.GetFrequency());
    EXPECT_EQ(0u, timer.GetCounterBits());
    EXPECT_EQ(0u, timer.GetElapsedTicks());
    EXPECT_EQ("0.000 Hz", timer.GetFrequencyText());
}

TEST(OptimalHwTimerTest, WithoutDriverAndMonotonicClockEveryOperationAnswersZero) {
    ScriptedTimerKernel noDriver;
    OptimalHwTimer timer(&noDriver, kNoSuchClock);
    EXPECT_FALSE(timer.Init());
    ExpectAnswersZeroEverywhere(timer);
    EXPECT_FALSE(timer.Calibrate());
    EXPECT_FALSE(timer.IsValid());
}

TEST(OptimalHwTimerTest, BeforeInitTheDummyAnswers) {
    // Init is never called, so the dummy answers every call.
    OptimalHwTimer timer(nullptr);
    ExpectAnswersZeroEverywhere(timer);
}

}  // namespace
