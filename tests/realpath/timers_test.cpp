// The reference timers and the clock measurement through the real path: the PM timer and the
// HPET read by the driver core from the simulated machine's ports and registers, the
// time-stamp counter of the simulated processor (RDTSC, answered by the preload library).
#include "platform/ctl_timer.h"
#include "platform/hpet_timer.h"
#include "platform/kernel_access.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"
#include "platform/pm_timer.h"
#include "simulated_machine_name.h"

#include <gtest/gtest.h>
#include <x86intrin.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The time-stamp-counter rate in MHz over a quarter of a second of the monotonic clock,
// long enough that the reads at either end do not matter.
double ReferenceTscMhz() {
    const double t0 = MonotonicSeconds();
    const unsigned long long c0 = __rdtsc();
    const timespec quarter{0, 250'000'000};
    nanosleep(&quarter, nullptr);
    const double t1 = MonotonicSeconds();
    const unsigned long long c1 = __rdtsc();
    return static_cast<double>(c1 - c0) / (t1 - t0) / 1e6;
}

// Short measurements on a shared machine can be stretched by preemption at either end; the
// median of several is what the timer itself gives.
double MedianMhz(IHwTimer* timer, bool busyWait) {
    std::vector<double> results;
    for (int i = 0; i < 15; ++i) {
        results.push_back(MeasureCpuClock(timer, busyWait));
    }
    std::sort(results.begin(), results.end());
    return results[results.size() / 2];
}

template <typename Timer>
std::unique_ptr<IHwTimer, void (*)(IHwTimer*)> Owned(Timer* timer) {
    return {timer, [](IHwTimer* t) { delete static_cast<Timer*>(t); }};
}

std::unique_ptr<IHwTimer, void (*)(IHwTimer*)> MakeTimer(const std::string& name) {
    if (name == "PM") {
        return Owned(new CPmTimer(ardentis::ProcessKernelMode()));
    }
    if (name == "HPET") {
        return Owned(new CHpetTimer(ardentis::ProcessKernelMode()));
    }
    return Owned(new CCtlTimer());
}

struct MeasureCase {
    const char* timer;
    bool busyWait;
    double tolerance;  // share of the reference rate
};

// The busy-waiting measurement (the one start-up prints) holds to 2 % against every timer.
// The sleeping one reads the time-stamp counter after the whole Stop request, and a driver
// request right after a sleep runs several times slower than one on a warm thread, so against
// the two timers read through the driver it comes out about 0.5 to 1.5 % high.
const MeasureCase kMeasurements[] = {
    {"CTL", true, 0.02},  {"PM", true, 0.02},  {"HPET", true, 0.02},
    {"CTL", false, 0.02}, {"PM", false, 0.04}, {"HPET", false, 0.04},
};

TEST(RealPathTimers, PmTimerFrequencyReadsInMegahertz) {
    REQUIRE_SIMULATED_MACHINE("intel-desktop");
    CPmTimer timer(ardentis::ProcessKernelMode());
    ASSERT_TRUE(timer.Init());
    EXPECT_EQ(timer.GetFrequencyText(), "3.580 MHz");
}

TEST(RealPathTimers, EveryTimerMeasuresTheTimeStampCounterRate) {
    REQUIRE_SIMULATED_MACHINE("intel-desktop");
    const double reference = ReferenceTscMhz();
    ASSERT_GT(reference, 0.0);
    for (const MeasureCase& c : kMeasurements) {
        auto timer = MakeTimer(c.timer);
        ASSERT_TRUE(timer->Calibrate()) << c.timer;
        EXPECT_STREQ(timer->GetName(), c.timer);
        const double mhz = MedianMhz(timer.get(), c.busyWait);
        EXPECT_NEAR(mhz, reference, reference * c.tolerance)
            << c.timer << (c.busyWait ? " busy wait" : " sleeping") << ", reference " << reference << " MHz";
    }
}

TEST(RealPathTimersWithoutPmTimer, PmTimerIsUnavailable) {
    REQUIRE_SIMULATED_MACHINE("intel-no-pm-timer");
    CPmTimer timer(ardentis::ProcessKernelMode());
    EXPECT_FALSE(timer.Init());
    EXPECT_FALSE(timer.Calibrate());
    EXPECT_EQ(timer.GetDelta(), 0u);
}

TEST(RealPathTimersWithoutPmTimer, OptimalTimerChoosesOneThatWorks) {
    REQUIRE_SIMULATED_MACHINE("intel-no-pm-timer");
    OptimalHwTimer timer(ardentis::ProcessKernelMode());
    ASSERT_TRUE(timer.Init());
    EXPECT_STREQ(timer.GetChosenName(), "CTL");
    EXPECT_GT(MeasureCpuClock(&timer, true), 0.0f);
}

TEST(RealPathTimersWithoutPmTimer, WithoutTheMonotonicClockTheHpetIsChosen) {
    REQUIRE_SIMULATED_MACHINE("intel-no-pm-timer");
    // A clock id no kernel knows: the monotonic-clock timer fails its calibration.
    OptimalHwTimer timer(ardentis::ProcessKernelMode(), static_cast<clockid_t>(0x7FFF));
    ASSERT_TRUE(timer.Init());
    EXPECT_STREQ(timer.GetChosenName(), "HPET");
    const double reference = ReferenceTscMhz();
    EXPECT_NEAR(MedianMhz(&timer, true), reference, reference * 0.02);
}

}  // namespace
