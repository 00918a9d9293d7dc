// The Intel engine on simulated machines through the real driver path: run under
// "scripts/simrun <machine> --", the engine reaches the driver core over /dev/pelmix_drv and
// the machine's processors. The expected values are worked out by hand from the descriptions
// in sim/machines/.
#include "engine/intel.h"

#include "counting_kernel_mode.h"
#include "platform/cpuid_mutex.h"
#include "platform/forked_child.h"
#include "platform/kernel_access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using ardentis::test::ChildChannel;
using ardentis::test::CountingKernelMode;
using ardentis::test::ForkedChild;

// What the engine must report for one group of logical processors of a machine.
struct ThreadExpectation {
    std::vector<int> threads;
    float minCelsius;
    float maxCelsius;
    bool critical;
    // 1 or 0: always or never throttling; -1: throttling exactly when the readout is within
    // the throttle offset.
    int throttling;
};

struct MachineExpectation {
    const char* machine;
    int threads;
    uint32_t familyModel;
    int tjMax;
    uint32_t throttleOffset;
    float volts;
    float defaultVolts;
    float tdpWatts;
    bool mobile;
    bool powerReading;
    bool packageSensor;
    // Host bridge (00:00.0) as the uncore scan finds it, and the display function (class 3)
    // that becomes the second uncore device; zero where the processor predates the scan.
    uint16_t hostBridgeDevice;
    uint8_t hostBridgeRevision;
    bool graphicsAsSecondUncore;
    std::vector<ThreadExpectation> groups;
};

const MachineExpectation kMachines[] = {
    // Penryn notebook: 105 - readout of a sensor moving between 42 and 71 degrees; mobile VIDs
    // 0x1E (current) and 0x26 (default): 0.7125 + 0.0125 x VID.
    {"core2-mobile", 2, 0x10670, 105, 0, 1.0875f, 1.1875f, 0.0f, true, false, false, 0, 0, false,
     {{{0, 1}, 42.0f, 71.0f, false, 0}}},
    // i7-2600K: TjMax 100, offset 5; 0x2800 / 8192 = 1.25 V; 0x2F8 / 2^3 = 95 W. Core 2 (threads
    // 2 and 6) at TjMax with PROCHOT; core 3 (threads 3 and 7) between 88 and 99 degrees.
    {"sandy-bridge-desktop", 8, 0x206A0, 100, 5, 1.25f, 0.0f, 95.0f, false, true, true, 0x0100, 0x09, true,
     {{{0, 1, 4, 5}, 34.0f, 63.0f, false, 0}, {{2, 6}, 100.0f, 100.0f, true, 1}, {{3, 7}, 88.0f, 99.0f, false, -1}}},
    // i5-12600K: TjMax 100 without offset; 0x2400 / 8192 = 1.125 V; 0x3E8 / 2^3 = 125 W. The
    // last E-core at TjMax with PROCHOT.
    {"alder-lake-desktop", 16, 0x90670, 100, 0, 1.125f, 0.0f, 125.0f, false, true, true, 0x4630, 0x02, true,
     {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 30.0f, 68.0f, false, 0}, {{15}, 100.0f, 100.0f, true, 0}}},
};

const MachineExpectation* CurrentMachine() {
    const char* name = std::getenv("PELMIX_SIM_MACHINE");
    if (name == nullptr) {
        return nullptr;
    }
    for (const MachineExpectation& m : kMachines) {
        if (std::strcmp(m.machine, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

class SimulatedIntelMachine : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not "
                                     << (machine != nullptr ? machine : "the real machine");
        kernel = std::make_unique<CountingKernelMode>(ardentis::ProcessKernelMode());
        engine = std::make_unique<CIntel>(kernel.get());
        ASSERT_EQ(engine->Initialize(), 0);
    }

    const MachineExpectation* expected = nullptr;
    std::unique_ptr<CountingKernelMode> kernel;
    std::unique_ptr<CIntel> engine;
};

TEST_F(SimulatedIntelMachine, IdentifiesTheProcessorAndItsLimits) {
    ASSERT_EQ(engine->GetThreadCount(), expected->threads);
    for (int i = 0; i < expected->threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->GetFamilyModel(i), expected->familyModel);
        EXPECT_EQ(engine->GetTjMax(i), expected->tjMax);
        EXPECT_EQ(engine->GetState(i)->throttleOffset, expected->throttleOffset);
        EXPECT_EQ(engine->GetState(i)->mobile, expected->mobile);
        EXPECT_NEAR(engine->GetVoltage(i), expected->volts, 1e-4);
        EXPECT_NEAR(engine->GetDefaultVoltage(i), expected->defaultVolts, 1e-4);
        EXPECT_FLOAT_EQ(engine->GetTdp(i), expected->tdpWatts);
        EXPECT_EQ(engine->IsPowerReadingSupported(i), expected->powerReading);
        const GPRegInfo& package = engine->GetRecord(i)->packageThermStatus[0];
        EXPECT_EQ(package.ecx, expected->packageSensor ? 0x1B1u : 0u);
        EXPECT_EQ(package.ebx, expected->packageSensor ? 1u : 0u);
    }
}

TEST_F(SimulatedIntelMachine, UncoreScanFindsTheHostBridgeAndTheGraphicsFunction) {
    const int cores = engine->GetCoresPerPackage();
    ASSERT_GT(cores, 0);
    for (int i = 0; i < cores; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->GetState(i)->hostBridgeDevice, expected->hostBridgeDevice);
        EXPECT_EQ(engine->GetState(i)->hostBridgeRevision, expected->hostBridgeRevision);
        const IntelThreadRecord* record = engine->GetRecord(i);
        EXPECT_FALSE(record->uncoreDevice.valid);  // no QPI non-core device on these machines
        EXPECT_EQ(record->uncoreDevice2.valid, expected->graphicsAsSecondUncore);
        if (expected->graphicsAsSecondUncore) {
            EXPECT_EQ(record->uncoreDevice2.address.bus, 0u);
            EXPECT_EQ(record->uncoreDevice2.address.device, 2u);
            EXPECT_EQ(record->uncoreDevice2.address.function, 0u);
        }
    }
}

TEST_F(SimulatedIntelMachine, TemperaturesFollowTheSensorsOverLightPasses) {
    for (int pass = 0; pass < 3; ++pass) {
        engine->Refresh();
        for (const ThreadExpectation& group : expected->groups) {
            for (int i : group.threads) {
                SCOPED_TRACE(testing::Message() << "pass " << pass << " thread " << i);
                const float celsius = engine->GetTemperature(i);
                EXPECT_GE(celsius, group.minCelsius);
                EXPECT_LE(celsius, group.maxCelsius);
                EXPECT_TRUE(engine->IsThermalReadingValid(i));
                EXPECT_EQ(engine->IsCritical(i), group.critical);
                const bool withinOffset = static_cast<float>(expected->tjMax) - celsius <
                                          static_cast<float>(expected->throttleOffset);
                const bool throttling = group.throttling < 0 ? withinOffset : group.throttling == 1;
                EXPECT_EQ(engine->IsThrottling(i), throttling);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

TEST_F(SimulatedIntelMachine, CoreLoadIsTheAverageOfTheCoresThreads) {
    if (std::strcmp(expected->machine, "sandy-bridge-desktop") != 0) {
        GTEST_SKIP() << "the loads are worked out for the Sandy Bridge machine";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine->Refresh();
    // Core 0: threads 0 (40 %) and 4 (8 %); core 3: threads 3 and 7 (90 % each); core 1:
    // threads 1 and 5 (8 % each). Every thread of a core carries the core's average; the
    // processor-time accounting counts in ticks, so a short interval is only near it.
    struct Core {
        std::vector<int> threads;
        int percent;
    } cores[] = {{{0, 4}, 24}, {{3, 7}, 90}, {{1, 5}, 8}};
    for (const Core& core : cores) {
        for (int thread : core.threads) {
            SCOPED_TRACE(thread);
            EXPECT_NEAR(engine->GetThreadLoad(thread), core.percent, 6);
            EXPECT_EQ(engine->GetThreadLoad(thread), engine->GetThreadLoad(core.threads.front()));
            EXPECT_EQ(engine->GetCoreLoad(thread), engine->GetThreadLoad(thread));
        }
    }
    EXPECT_GT(engine->GetThreadLoad(3), engine->GetThreadLoad(0));
    EXPECT_GT(engine->GetThreadLoad(0), engine->GetThreadLoad(1));
}

TEST_F(SimulatedIntelMachine, EnergyCountersAdvanceBetweenFullPasses) {
    if (!expected->powerReading) {
        GTEST_SKIP() << "no RAPL on this machine";
    }
    const uint32_t before = engine->GetRecord(0)->packageEnergy[0].eax;
    EXPECT_EQ(engine->GetRecord(0)->previousPackageEnergy.eax, before);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine->RefreshBlocking(false);
    EXPECT_NE(engine->GetRecord(0)->packageEnergy[0].eax, before);
}

TEST_F(SimulatedIntelMachine, LightPassReadsNothingWhileAnotherProcessHoldsTheHardwareLock) {
    ForkedChild holder([](const ChildChannel& parent) {
        CPUIDMutex lock("CPUIDSDK");
        if (!lock.Lock(-1)) {
            parent.Send('x');
            return;
        }
        parent.Send('h');
        parent.Receive();
        lock.Unlock();
        parent.Send('u');
    });
    ASSERT_EQ(holder.Receive(), 'h');
    const float celsius = engine->GetTemperature(0);
    const int reads = kernel->msrReads;
    engine->Refresh();
    EXPECT_EQ(kernel->msrReads, reads);
    EXPECT_EQ(engine->GetTemperature(0), celsius);
    holder.Send('r');
    ASSERT_EQ(holder.Receive(), 'u');
    holder.Wait();
    engine->Refresh();
    EXPECT_GT(kernel->msrReads, reads);
}

}  // namespace
