// The stop request of the engine's background threads: sleeps run out at their end, and a
// request wakes every sleeper at once.
#include "engine/stop_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(StopSignal, ASleepRunsItsTimeWithoutARequest) {
    StopSignal stop;
    const auto start = Clock::now();
    EXPECT_FALSE(stop.SleepFor(std::chrono::milliseconds(30)));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_FALSE(stop.IsRequested());
}

TEST(StopSignal, ARequestWakesEverySleeperAndLaterSleepsEndAtOnce) {
    StopSignal stop;
    std::vector<std::thread> sleepers;
    std::vector<int> woken(8, 0);
    const auto start = Clock::now();
    for (size_t i = 0; i < woken.size(); ++i) {
        sleepers.emplace_back([&stop, &woken, i] { woken[i] = stop.SleepFor(std::chrono::minutes(10)) ? 1 : 0; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.Request();
    for (std::thread& sleeper : sleepers) sleeper.join();
    // Far less than the ten minutes asked for: the request ended the sleeps.
    EXPECT_LT(Clock::now() - start, std::chrono::minutes(1));
    EXPECT_EQ(woken, std::vector<int>(woken.size(), 1));
    EXPECT_TRUE(stop.SleepFor(std::chrono::minutes(10)));
}

}  // namespace
