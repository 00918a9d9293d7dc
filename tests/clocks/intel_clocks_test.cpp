// CIntel's clocks on fake machines: the clock record, the bus clock, the effective clock the
// sampling threads publish from the fixed counters, and the threads' lifetime.
#include "engine/intel.h"

#include "engine/fake_intel_machine.h"
#include "thread_census.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

using namespace ardentis::test;

constexpr uint32_t kFixedCounter1 = 0x30A;
constexpr uint32_t kFixedCounter2 = 0x30B;
constexpr uint32_t kLeaf80000007InvariantTsc = 1u << 8;

// A Sandy Bridge desktop (i7-2600K): ratio 34, 16 to 34, one-core turbo 39, invariant TSC.
struct SandyBridge : FakeIntelMachine {
    SandyBridge() : FakeIntelMachine(0x206A7, 0xD) {
        SetLeaf(1, 0x206A7, 0, kEistEcx, 0);
        SetLeaf(6, kLeaf6Dts | kLeaf6Turbo, 0, 0, 0);
        SetBrand("Intel(R) Core(TM) i7-2600 CPU @ 3.40GHz");
        SetLeaf(0x80000007, 0, 0, 0, kLeaf80000007InvariantTsc);
        SetMsr(0x198, 0x2000, 0x2200);
        SetMsr(0xCE, 0x1000, 0x30012200);
        SetMsr(0x1AD, 0x25262727);
        SetMsr(0x1A0, 0x850089);
        SetMsr(0x17, 0x00040000, 0);
        kernel.baseClockMhz = 100.0f;
    }
};

// A Core 2 Duo E8400 desktop: FSB 333, ratio 9 (6 with EIST), no invariant TSC.
struct Core2Desktop : FakeIntelMachine {
    Core2Desktop() : FakeIntelMachine(0x1067A, 0xD) {
        SetLeaf(1, 0x1067A, 0, kEistEcx, 0);
        SetLeaf(6, kLeaf6Dts, 0, 0, 0);
        SetBrand("Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz");
        SetMsr(0x17, 0x00100000, 0x0900);  // platform id 4, maximum ratio 9
        SetMsr(0xCD, 4);                   // FSB 333
        SetMsr(0x198, 0x06090929, 0x06000929);
        kernel.baseClockMhz = 333.33f;
    }
};

// Fixed counters that advance by a fixed step on every read, so that every pair read gives
// the same ratio whatever thread reads it.
struct SteppingCounters {
    std::atomic<uint64_t> counter{5000000};
    std::atomic<uint64_t> reference{7000000};
    uint64_t counterStep = 0;
    uint64_t referenceStep = 0;
    std::atomic<int> counterReads{0};

    SteppingCounters(FakeIntelMachine& machine, uint64_t counterStep, uint64_t referenceStep)
        : counterStep(counterStep), referenceStep(referenceStep) {
        machine.SetMsr(kFixedCounter1, 0);
        machine.SetMsr(kFixedCounter2, 0);
        auto registers = machine.kernel.readMsr;
        machine.kernel.readMsr = [this, registers](CpuRegisters* regs) {
            uint64_t value;
            if (regs->ecx == kFixedCounter1) {
                ++counterReads;
                value = counter.fetch_add(this->counterStep) + this->counterStep;
            } else if (regs->ecx == kFixedCounter2) {
                value = reference.fetch_add(this->referenceStep) + this->referenceStep;
            } else {
                return registers(regs);
            }
            regs->eax = static_cast<uint32_t>(value);
            regs->edx = static_cast<uint32_t>(value >> 32);
            return true;
        };
    }
};

std::unique_ptr<CIntel> Started(FakeIntelMachine& machine) {
    auto engine = machine.Engine();
    EXPECT_EQ(engine->Initialize(), 0);
    return engine;
}

// Waits (without limit other than a generous safety net) until done() holds.
template <typename Done>
bool Eventually(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(IntelClockInfo, InvalidIndexIsAllZero) {
    SandyBridge machine;
    auto engine = machine.Engine();
    const ClockInfo before = engine->GetClockInfo(0);
    EXPECT_EQ(before.frequency, 0.0f);
    EXPECT_EQ(before.busClock, 0.0f);
    ASSERT_EQ(engine->Initialize(), 0);
    for (int index : {-1, engine->GetThreadCount()}) {
        const ClockInfo info = engine->GetClockInfo(index);
        EXPECT_EQ(info.frequency, 0.0f);
        EXPECT_EQ(info.defaultMultiplier, 0.0f);
        EXPECT_EQ(info.multiplier, 0.0f);
        EXPECT_EQ(info.busClock, 0.0f);
        EXPECT_EQ(info.linkFactor, 0u);
        EXPECT_EQ(info.linkType, 0u);
    }
}

TEST(IntelClockInfo, SandyBridgeFromTheMultiplierRegisterAndTheBusClock) {
    SandyBridge machine;
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 100.0f);
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(engine->GetState(i)->ratedFrequency, 3400.0f);
        const ClockInfo info = engine->GetClockInfo(i);
        EXPECT_FLOAT_EQ(info.defaultMultiplier, 34.0f);
        EXPECT_FLOAT_EQ(info.maxMultiplier, 34.0f);
        EXPECT_FLOAT_EQ(info.minMultiplier, 16.0f);
        EXPECT_FLOAT_EQ(info.turboMultiplier, 39.0f);
        EXPECT_FLOAT_EQ(info.multiplier, 34.0f);
        EXPECT_FLOAT_EQ(info.busClock, 100.0f);
        EXPECT_FLOAT_EQ(info.frequency, 3400.0f);
        EXPECT_EQ(info.linkType, 3u);  // DMI
    }
    // The light pass follows the multiplier register.
    machine.SetMsr(0x198, 0x2000, 0x1000);
    engine->Refresh();
    EXPECT_FLOAT_EQ(engine->GetClockInfo(0).multiplier, 16.0f);
    EXPECT_FLOAT_EQ(engine->GetClockInfo(0).frequency, 1600.0f);
}

TEST(IntelClockInfo, RoundToStepIsWholeFromSandyBridgeAndHalvesBefore) {
    SandyBridge modern;
    EXPECT_FLOAT_EQ(Started(modern)->RoundToStep(23.6f), 24.0f);
    Core2Desktop core2;
    EXPECT_FLOAT_EQ(Started(core2)->RoundToStep(23.6f), 23.5f);
}

TEST(IntelBusClock, MobileCore2AtHalfBusReportsHalfTheMeasuredClock) {
    // Merom T7200 (0x6F6): mobile by platform id bits 0 and 2; perfStatus bit 15 set.
    FakeIntelMachine machine(0x6F6, 0xA);
    machine.SetLeaf(1, 0x6F6, 0, kEistEcx, 0);
    machine.SetMsr(0x17, 0x00140000, 0x0C00);
    machine.SetMsr(0xCD, 0);
    machine.SetMsr(0x198, 0x06000C00, 0x8C00);
    machine.kernel.baseClockMhz = 166.66f;
    auto engine = Started(machine);
    ASSERT_TRUE(engine->GetState(0)->mobile);
    EXPECT_FLOAT_EQ(engine->GetBusClock(5000), 83.33f);
    machine.SetMsr(0x198, 0x06000C00, 0x0C00);
    engine->Refresh();
    EXPECT_FLOAT_EQ(engine->GetBusClock(5000), 166.66f);
}

// A Coffee Lake desktop: crystal 24 MHz from the base frequency, bus 100 MHz from leaf 0x16.
struct CoffeeLake : FakeIntelMachine {
    CoffeeLake() : FakeIntelMachine(0x906EA, 0x16) {
        SetLeaf(1, 0x906EA, 0, kEistEcx, 0);
        SetBrand("Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
        SetLeaf(0x15, 2, 308, 0, 0);
        SetLeaf(0x16, 3700, 4700, 100, 0);
        SetMsr(0xCE, 0, 0x2500);
        SetMsr(0x198, 0, 0x2500);
    }
};

TEST(IntelBusClock, CrystalMachinesScaleTheBusByTheMeasuredCrystal) {
    CoffeeLake machine;
    machine.kernel.baseClockMhz = 24.24f;
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetState(0)->tscRatio, 154.0f);
    EXPECT_FLOAT_EQ(engine->GetState(0)->crystalClock, 24.0f);
    EXPECT_FLOAT_EQ(engine->GetState(0)->ratedFrequency, 3700.0f);
    EXPECT_NEAR(engine->GetEngineBusClock(), 101.0f, 1e-3);
}

TEST(IntelBusClock, OverclockingMailboxAnswersFirstAndIsProbedOnce) {
    CoffeeLake machine;
    machine.SetMsr(0x150, 0);
    std::atomic<int> probes{0};
    machine.kernel.ocMailbox = [&probes](uint8_t command, uint8_t, uint8_t, uint64_t* out) {
        ++probes;
        const uint64_t answers[] = {0, 0x100, 0x200, 0, 0, 99900};  // bus clock in kHz
        *out = command < 6 ? answers[command] : 0;
        return true;
    };
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 99.9f);
    const int afterFirst = probes;
    EXPECT_FLOAT_EQ(engine->GetBusClock(5000), 99.9f);
    EXPECT_EQ(probes, afterFirst + 1);
}

TEST(IntelBusClock, MailboxWithoutAnswerIsNotUsed) {
    CoffeeLake machine;
    machine.SetMsr(0x150, 0);
    machine.kernel.baseClockMhz = 24.0f;
    machine.kernel.ocMailbox = [](uint8_t command, uint8_t, uint8_t, uint64_t* out) {
        // Command 5 completes with the "no answer" status.
        *out = command == 5 ? (uint64_t{0x1F} << 32) | 99900 : command;
        return true;
    };
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 100.0f);
}

// Each value a thread's effective clock takes must be one of allowed, ending at last.
void ExpectEffectiveClocks(CIntel& engine, const std::set<float>& allowed, float last) {
    for (int i = 0; i < engine.GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        std::set<float> seen;
        const bool reached = Eventually([&] {
            const float value = engine.GetRecord(i)->effectiveClock.load();
            seen.insert(value);
            return value == last;
        });
        EXPECT_TRUE(reached);
        for (float value : seen) {
            EXPECT_EQ(allowed.count(value), 1u) << value;
        }
    }
}

TEST(IntelEffectiveClock, FixedCountersTimesBaseClockAveragedOverTwoSamples) {
    SandyBridge machine;
    SteppingCounters counters(machine, 1100, 1000);
    auto engine = Started(machine);
    ASSERT_TRUE(engine->IsClockManagerRunning());
    // 34 x 1.1 x 100 MHz; the first publication averages it with the rated 3400.
    ExpectEffectiveClocks(*engine, {3400.0f, 3570.0f, 3740.0f}, 3740.0f);
    // Sandy Bridge reports the multiplier register, whatever the counters say.
    EXPECT_FLOAT_EQ(engine->GetClockInfo(0).frequency, 3400.0f);
}

TEST(IntelEffectiveClock, WithoutInvariantTscTheFactorIsZero) {
    Core2Desktop machine;
    SteppingCounters counters(machine, 1100, 1000);
    auto engine = Started(machine);
    ASSERT_TRUE(engine->IsClockManagerRunning());
    EXPECT_FLOAT_EQ(engine->GetState(0)->ratedFrequency, 3000.0f);
    ExpectEffectiveClocks(*engine, {3000.0f, 1500.0f, 0.0f}, 0.0f);
    // Without an effective clock the register path: multiplier 9 on the measured bus.
    const ClockInfo info = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(info.multiplier, 9.0f);
    EXPECT_FLOAT_EQ(info.busClock, 333.33f);
    EXPECT_FLOAT_EQ(info.frequency, 9.0f * 333.33f);
    EXPECT_EQ(info.linkFactor, 4u);
}

TEST(IntelEffectiveClock, Core2UsesTheEffectiveClockForItsMultiplier) {
    Core2Desktop machine;
    auto engine = Started(machine);
    // No counters: the effective clock stays at the rated 3000 MHz.
    const ClockInfo info = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(info.defaultMultiplier, 9.0f);
    EXPECT_FLOAT_EQ(info.minMultiplier, 6.0f);
    EXPECT_FLOAT_EQ(info.multiplier, 9.0f);
    EXPECT_FLOAT_EQ(info.busClock, 333.33f);
    EXPECT_FLOAT_EQ(info.frequency, 9.0f * 333.33f);
}

struct StalledCase {
    const char* behaviour;
    uint64_t counterStep;
    uint64_t referenceStep;
};

TEST(IntelEffectiveClock, PeriodsWithoutProgressGiveNoSample) {
    const StalledCase cases[] = {
        {"a counter that does not advance", 0, 1000},
        {"a reference that does not advance", 1100, 0},
    };
    for (const StalledCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SandyBridge machine;
        SteppingCounters counters(machine, c.counterStep, c.referenceStep);
        auto engine = Started(machine);
        const int threads = engine->GetThreadCount();
        // Three sampling periods of every thread.
        ASSERT_TRUE(Eventually([&] { return counters.counterReads.load() > 4 * threads; }));
        for (int i = 0; i < threads; ++i) {
            EXPECT_FLOAT_EQ(engine->GetRecord(i)->effectiveClock.load(), 3400.0f) << i;
        }
    }
}

TEST(IntelClockThreads, StartOnlyFromCore2OnWithoutOldAtomsAndNetBurst) {
    const std::pair<uint32_t, bool> cases[] = {
        {0x6E8, false},   // Yonah
        {0xF43, false},   // Prescott
        {0x106C2, false}, // Diamondville
        {0x6F6, true},    // Merom
        {0x206A7, true},  // Sandy Bridge
    };
    for (const auto& [signature, starts] : cases) {
        FakeIntelMachine machine(signature, 0xA);
        auto engine = Started(machine);
        EXPECT_EQ(engine->IsClockManagerRunning(), starts) << std::hex << signature;
        EXPECT_EQ(engine->Initialize(), 0);  // a second Initialize starts nothing more
    }
}

TEST(IntelClockThreads, AllEndWithTheEngine) {
    // A runtime that starts a helper thread with the first thread of the process (a sanitizer)
    // has it running before the count is taken.
    std::thread([] {}).join();
    const size_t before = LiveThreadCount();
    {
        SandyBridge machine;
        SteppingCounters counters(machine, 1100, 1000);
        auto engine = Started(machine);
        // The manager and one sampler per logical processor.
        const size_t expected = before + 1 + static_cast<size_t>(engine->GetThreadCount());
        EXPECT_TRUE(Eventually([&] { return LiveThreadCount() == expected; }));
    }
    EXPECT_EQ(LiveThreadCount(), before);
}

}  // namespace
