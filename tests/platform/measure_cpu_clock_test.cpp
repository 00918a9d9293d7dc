#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ctl_timer.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"
#include "platform/pm_timer.h"
#include "platform/scripted_timer_kernel.h"

namespace {

double NowSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Time-stamp-counter rate in MHz over a long window, as the reference.
double ReferenceTscMHz() {
    const double s0 = NowSeconds();
    const uint64_t t0 = __rdtsc();
    usleep(200000);
    const uint64_t t1 = __rdtsc();
    const double s1 = NowSeconds();
    return static_cast<double>(t1 - t0) / (s1 - s0) / 1e6;
}

// Median of several short measurements, so one preempted window does not decide.
double MedianMHz(IHwTimer* timer, bool busyWait) {
    std::vector<double> samples;
    for (int i = 0; i < 21; ++i) {
        samples.push_back(MeasureCpuClock(timer, busyWait));
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

TEST(MeasureCpuClockTest, AgreesWithTheTimeStampCounterRate) {
    CCtlTimer timer;
    ASSERT_TRUE(timer.Init());
    const double reference = ReferenceTscMHz();
    ASSERT_GT(reference, 0.0);
    for (bool busyWait : {true, false}) {
        SCOPED_TRACE(busyWait ? "busy wait" : "sleep");
        const double measured = MedianMHz(&timer, busyWait);
        EXPECT_NEAR(reference, measured, reference * 0.02);
    }
}

// Polls that each see fewer than 5000 ticks still end the window once 5000 ticks have passed
// since Start: one reading for Init, one for Start, five polls of 1000 ticks, one for Stop.
TEST(MeasureCpuClockTest, BusyWaitLastsFiveThousandTicksSinceStart) {
    ScriptedTimerKernel kernel;
    kernel.pm.present = true;
    kernel.pm.step = 1000;
    CPmTimer timer(&kernel);
    ASSERT_TRUE(timer.Init());
    MeasureCpuClock(&timer, true);
    EXPECT_EQ(8, kernel.pm.readings);
    EXPECT_EQ(6000u, timer.GetElapsedTicks());
}

TEST(MeasureCpuClockTest, ATimerThatCannotStartMeasuresNothingAndDoesNotWait) {
    ScriptedTimerKernel noDriver;
    OptimalHwTimer none(&noDriver, static_cast<clockid_t>(0x7FFFFF00));
    ASSERT_FALSE(none.Init());
    EXPECT_EQ(0.0f, MeasureCpuClock(&none, true));
    EXPECT_EQ(0.0f, MeasureCpuClock(&none, false));
    EXPECT_EQ(0.0f, MeasureCpuClock(nullptr, true));
}

}  // namespace
