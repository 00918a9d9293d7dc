// The Intel engine's clocks on simulated machines through the real driver path: run under
// "scripts/simrun <machine> --", the engine reads the machine's registers over
// /dev/pelmix_drv, its sampling threads pin themselves to the machine's processors, and the
// base clock is measured with the machine's local APIC timer. The expected values are worked
// out by hand from the descriptions in sim/machines/. Without a simulated machine these tests
// are skipped.
#include "engine/intel.h"

#include "platform/kernel_access.h"
#include "clocks/thread_census.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using ardentis::test::LiveThreadCount;

struct ClockExpectation {
    const char* machine;
    int threads;
    float defaultMultiplier;
    float maxMultiplier;
    float minMultiplier;
    float turboMultiplier;
    float multiplier;         // current, from IA32_PERF_STATUS
    float ratedMhz;
    float nominalBusMhz;      // the local APIC timer's clock
    // The settled effective clock divided by the engine's bus clock: the factor times the
    // counter ratio. 0 where the time-stamp counter is not invariant (factor 0).
    float effectivePerBus;
    uint8_t linkType;
    uint32_t linkFactor;
};

const ClockExpectation kMachines[] = {
    // E8400: platform id ratio 9, EIST gives 6; FSB code 4 (333.34) x 9 = 3000; the current
    // ratio 9 in IA32_PERF_STATUS bits 15:8; a quad-pumped bus. No invariant TSC.
    {"core2-duo", 2, 9, 9, 6, 0, 9, 3000, 333.333f, 0, 0, 4},
    // i7-2600K: platform info 34 (16 lowest), one-core turbo 39; leaf 0x16 absent, so 100 x 34
    // rated; fixed counters at 3.8 and 3.4 GHz: 34 x 3.8 / 3.4 = 38 bus clocks. DMI.
    {"sandy-bridge-desktop", 8, 34, 34, 16, 39, 34, 3400, 100, 38, 3, 0},
    // Xeon Gold 6226R: platform info 29 (8 lowest), one-core turbo 39, current ratio 36; leaf
    // 0x16 gives 2900 rated (the part's base clock); counters at 3.6 and 2.9 GHz:
    // 29 x 3.6 / 2.9 = 36. QPI without an uncore device: no link ratio.
    {"xeon-2s", 64, 29, 29, 8, 39, 36, 2900, 100, 36, 2, 0},
    // i5-12400: platform info 25 (8 lowest), one-core turbo 44, current ratio 40; leaf 0x16
    // gives 2500 rated; the bus clock is the memory controller's 100000 kHz readback, not a
    // measurement; counters at 4.0 and 2.5 GHz: 25 x 4.0 / 2.5 = 40. No link fields.
    {"intel-alder-lake", 12, 25, 25, 8, 44, 40, 2500, 100, 40, 0, 0},
};

const ClockExpectation* CurrentMachine() {
    const char* name = std::getenv("PELMIX_SIM_MACHINE");
    if (name == nullptr) {
        return nullptr;
    }
    for (const ClockExpectation& m : kMachines) {
        if (std::strcmp(m.machine, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

// Waits until done() holds; the limit is only a safety net against a hanging test.
template <typename Done>
bool Eventually(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SimulatedClocks : public testing::Test {
protected:
    void SetUp() override {
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        if (machine == nullptr) {
            GTEST_SKIP() << "not running on a simulated machine (scripts/simrun)";
        }
        expected = CurrentMachine();
        ASSERT_NE(expected, nullptr) << "no expectations for machine " << machine;
    }

    std::unique_ptr<CIntel> Started() {
        auto engine = std::make_unique<CIntel>(ardentis::ProcessKernelMode());
        EXPECT_EQ(engine->Initialize(), 0);
        EXPECT_EQ(engine->GetThreadCount(), expected->threads);
        return engine;
    }

    // Within one percent: the base clock is measured against the machine's timers.
    static void ExpectNearBus(float mhz, float nominal) { EXPECT_NEAR(mhz, nominal, nominal * 0.01f); }

    const ClockExpectation* expected = nullptr;
};

TEST_F(SimulatedClocks, ClockInfoFromTheMultiplierRegistersAndTheMeasuredBus) {
    auto engine = Started();
    const float bus = engine->GetEngineBusClock();
    ExpectNearBus(bus, expected->nominalBusMhz);
    ExpectNearBus(engine->GetBusClock(5000), expected->nominalBusMhz);
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(engine->GetState(i)->ratedFrequency, expected->ratedMhz);
        const ClockInfo info = engine->GetClockInfo(i);
        EXPECT_FLOAT_EQ(info.defaultMultiplier, expected->defaultMultiplier);
        EXPECT_FLOAT_EQ(info.maxMultiplier, expected->maxMultiplier);
        EXPECT_FLOAT_EQ(info.minMultiplier, expected->minMultiplier);
        EXPECT_FLOAT_EQ(info.turboMultiplier, expected->turboMultiplier);
        EXPECT_FLOAT_EQ(info.multiplier, expected->multiplier);
        EXPECT_FLOAT_EQ(info.busClock, bus);
        EXPECT_FLOAT_EQ(info.frequency, expected->multiplier * bus);
        EXPECT_EQ(info.linkType, expected->linkType);
        EXPECT_EQ(info.linkFactor, expected->linkFactor);
        EXPECT_FLOAT_EQ(info.linkClock, static_cast<float>(expected->linkFactor) * bus);
    }
}

TEST_F(SimulatedClocks, EffectiveClockFromTheFixedCounters) {
    auto engine = Started();
    ASSERT_TRUE(engine->IsClockManagerRunning());
    const float bus = engine->GetEngineBusClock();
    const float settled = expected->effectivePerBus * bus;
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        float last = 0.0f;
        const bool reached = Eventually([&] {
            last = engine->GetRecord(i)->effectiveClock.load();
            return std::fabs(last - settled) <= settled * 0.002f;
        });
        EXPECT_TRUE(reached) << "last published " << last << " MHz, expected " << settled;
    }
}

TEST_F(SimulatedClocks, EverySamplingThreadEndsWithTheEngine) {
    // A runtime that starts a helper thread with the first thread of the process (a sanitizer)
    // has it running before the count is taken.
    std::thread([] {}).join();
    const size_t before = LiveThreadCount();
    ASSERT_GT(before, 0u);
    {
        auto engine = Started();
        const size_t running = before + 1 + static_cast<size_t>(expected->threads);
        EXPECT_TRUE(Eventually([&] { return LiveThreadCount() == running; }));
        // Every sampler has measured once: each published value left the rated frequency.
        for (int i = 0; i < engine->GetThreadCount(); ++i) {
            EXPECT_TRUE(Eventually([&] { return engine->GetRecord(i)->effectiveClock.load() != expected->ratedMhz; }))
                << i;
        }
    }
    EXPECT_EQ(LiveThreadCount(), before);
}

}  // namespace
