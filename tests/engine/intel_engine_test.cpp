// CIntel on fake machines: what the passes read and what the queries answer from it.
#include "engine/intel.h"

#include "fake_intel_machine.h"
#include "platform/cpuid_mutex.h"
#include "platform/forked_child.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ardentis::test;

// A Sandy Bridge desktop (i7-2600K): digital sensor, package thermal management, RAPL.
struct SandyBridge : FakeIntelMachine {
    // FakeIntelMachine keys MSRs only by number, so every value set below is what each logical
    // processor reads.
    SandyBridge() : FakeIntelMachine(0x206A7, 0xD) {
        // Leaf 1 edx bit 28 is the multi-threading flag; ecx carries Enhanced SpeedStep.
        SetLeaf(1, 0x206A7, 0, kEistEcx, 1u << 28);
        SetLeaf(6, kLeaf6Dts | kLeaf6Turbo | kLeaf6PackageThermal, 0, 0, 0);
        SetBrand("       Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz");
        // The low 16 bits of the high half, 0x2000, read as 1.0 V, and bits 15:8 of the low half,
        // 0x22, are the ratio 34.
        SetMsr(0x198, 0x2000, 0x2200);                     // 1.0 V, ratio 34
        // Readout 57 below TjMax 100 gives 43.
        SetMsr(0x19C, ThermStatus(true, 57, false));       // 43 degrees
        SetMsr(0x1A2, TemperatureTarget(100, 5));
        SetMsr(0xCE, 0, 0x2200);
        // The low four bits, 3, make the power unit 1/2^3 W, so register values count eighths of a
        // watt.
        SetMsr(0x606, 0xA0E03);                            // 1/8 W
        // 760 eighths is 95 W.
        SetMsr(0x614, 760);                                // 95 W
        SetMsr(0x611, 0x12345678);
        SetMsr(0x610, 0x00DD8000);
        SetMsr(0x17, 0x00040000, 0);                       // platform id 1
        SetMsr(0x1A0, 0x850089);
        SetMsr(0x1B1, ThermStatus(true, 50, false));
    }
};

// EXPECT_EQ lets the test continue, so a failed start is reported and the later expectations still
// show what the unstarted engine answers.
std::unique_ptr<CIntel> Started(FakeIntelMachine& machine) {
    auto engine = machine.Engine();
    EXPECT_EQ(engine->Initialize(), 0);
    return engine;
}

TEST(IntelEngine, SandyBridgeTemperatureLimitsVoltageAndPower) {
    SandyBridge machine;
    auto engine = Started(machine);
    ASSERT_GT(engine->GetThreadCount(), 0);
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->GetFamilyModel(i), 0x206A0u);
        EXPECT_EQ(engine->GetTjMax(i), 100);
        EXPECT_FLOAT_EQ(engine->GetTemperature(i), 43.0f);
        EXPECT_TRUE(engine->IsThermalReadingValid(i));
        EXPECT_FALSE(engine->IsCritical(i));
        EXPECT_FALSE(engine->IsThrottling(i));
        EXPECT_FLOAT_EQ(engine->GetVoltage(i), 1.0f);
        EXPECT_FLOAT_EQ(engine->GetTdp(i), 95.0f);
        EXPECT_TRUE(engine->IsPowerReadingSupported(i));
        EXPECT_TRUE(engine->HasVoltageRegister(i));
    }
    // The brand leaves hold leading spaces, and the expected text shows they are trimmed.
    EXPECT_STREQ(engine->GetBrandString(0).get(), "Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz");
    EXPECT_TRUE(engine->GetState(0)->extremeEdition);  // "0K"
    // Sandy Bridge scans up to 8192 PCI entries, against 512 for the Core 2 machine below.
    EXPECT_EQ(engine->GetPciScanLimit(), 8192);
}

TEST(IntelEngine, LightPassFollowsTheSensorIntoThrottlingAndCriticalState) {
    SandyBridge machine;
    auto engine = Started(machine);
    struct Step {
        const char* behaviour;
        uint32_t thermStatus;
        float celsius;
        bool throttling;
        bool critical;
    } steps[] = {
        {"warming up", ThermStatus(true, 30, false), 70.0f, false, false},
        {"one degree above the throttle offset", ThermStatus(true, 5, false), 95.0f, false, false},
        {"inside the throttle offset", ThermStatus(true, 4, false), 96.0f, true, false},
        {"at TjMax with the thermal status set", ThermStatus(true, 0, true), 100.0f, true, true},
        {"invalid reading while critical adds 128", ThermStatus(false, 57, true), 171.0f, false, true},
    };
    // TjMax 100 and throttle offset 5 come from the target read at start. Throttling holds only
    // while the readout is below the offset: readout 5 gives 95 degrees and no throttling, readout
    // 4 gives 96 and throttling. With the valid bit clear and the status bit set, 128 is added to
    // 100 - 57 = 43, giving 171, and throttling drops.
    for (const Step& step : steps) {
        // Each step rewrites the sensor and refreshes the same engine, so the steps run in table
        // order.
        machine.SetMsr(0x19C, step.thermStatus);
        engine->Refresh();
        EXPECT_FLOAT_EQ(engine->GetTemperature(0), step.celsius) << step.behaviour;
        EXPECT_EQ(engine->IsThrottling(0), step.throttling) << step.behaviour;
        EXPECT_EQ(engine->IsCritical(0), step.critical) << step.behaviour;
    }
}

// With offset 0 no readout can be below it, so even readout 0 with the status bit set is not
// throttling.
TEST(IntelEngine, ZeroThrottleOffsetNeverThrottles) {
    SandyBridge machine;
    machine.SetMsr(0x1A2, TemperatureTarget(100, 0));
    machine.SetMsr(0x19C, ThermStatus(true, 0, true));
    auto engine = Started(machine);
    EXPECT_FALSE(engine->IsThrottling(0));
}

// Erasing the sensor after start makes the refresh read fail. The temperature falls to 0 and
// validity clears rather than keeping the earlier 43.
TEST(IntelEngine, AnUnreadSensorGivesNoTemperatureAndNoThrottling) {
    SandyBridge machine;
    auto engine = Started(machine);
    machine.msrs.erase(0x19C);
    engine->Refresh();
    EXPECT_EQ(engine->GetTemperature(0), 0.0f);
    EXPECT_FALSE(engine->IsThrottling(0));
    EXPECT_FALSE(engine->IsThermalReadingValid(0));
}

// Without the target register, TjMax stays 0 and the reported temperature is the readout itself,
// 57.
TEST(IntelEngine, MissingTemperatureTargetGivesTheBareReadout) {
    SandyBridge machine;
    machine.msrs.erase(0x1A2);
    auto engine = Started(machine);
    EXPECT_EQ(engine->GetTjMax(0), 0);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 57.0f);
}

TEST(IntelEngine, MobileCore2DefaultVoltageFromTheVid) {
    // Merom T7200 (0x6F6): mobile by platform id bits 0 and 2, no RAPL, no package sensor.
    FakeIntelMachine machine(0x6F6, 0xA);
    machine.SetLeaf(1, 0x6F6, 0, kEistEcx, 0);
    machine.SetLeaf(6, kLeaf6Dts, 0, 0, 0);
    machine.SetMsr(0x17, 0x00140000, 0);         // platform id 5
    // Both codes are 0x20, which the CoreMobile encoding turns into 1.1125 V, so the default and
    // current voltage agree.
    machine.SetMsr(0x198, 0x0620, 0x0720);        // default VID 0x20, current VID 0x20
    machine.SetMsr(0x19C, ThermStatus(true, 20, false));
    // Bit 30 of this register selects TjMax 85, so readout 20 gives 65.
    machine.SetMsr(0xEE, 1u << 30);               // the lower TjMax
    auto engine = Started(machine);
    EXPECT_TRUE(engine->GetState(0)->mobile);
    EXPECT_TRUE(engine->IsCore2(0));
    EXPECT_NEAR(engine->GetDefaultVoltage(0), 1.1125f, 1e-5);
    EXPECT_NEAR(engine->GetVoltage(0), 1.1125f, 1e-5);
    EXPECT_EQ(engine->GetTjMax(0), 85);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 65.0f);
    EXPECT_FALSE(engine->IsPowerReadingSupported(0));
    EXPECT_EQ(engine->GetTdp(0), 0.0f);
    EXPECT_EQ(engine->GetPciScanLimit(), 512);
    // Leaf 6 here lacks the package thermal bit, and the package thermal status slot is left with
    // ecx 0.
    EXPECT_EQ(engine->GetRecord(0)->packageThermStatus[0].ecx, 0u);
}

TEST(IntelEngine, ProcessorWithoutDigitalSensorFallsBackToAcpi) {
    // Pentium 4 Northwood: no leaf 6, so the ACPI thermal zone answers.
    FakeIntelMachine machine(0xF27, 0x2);
    // With highest leaf 2 and a limit that cannot be lifted, leaf 6 is out of reach, so the engine
    // sees no digital sensor.
    machine.kernel.setLimitMaxCpuid = [](bool) { return false; };
    // The ACPI zone reports 72 against a limit of 70. The limit becomes TjMax, and a reading above
    // it is critical.
    machine.kernel.acpiTemperature = [](uint32_t, AcpiTemperature* out) {
        *out = AcpiTemperature{true, 72, 70};
        return true;
    };
    auto engine = Started(machine);
    EXPECT_FALSE(engine->HasDts(0));
    EXPECT_EQ(engine->GetTjMax(0), 70);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 72.0f);
    EXPECT_TRUE(engine->IsThermalReadingValid(0));
    EXPECT_TRUE(engine->IsCritical(0));
}

TEST(IntelEngine, TurboPowerLimitGivesTdpWithoutRapl) {
    // Lynnfield (0x106E5): power limits in the turbo power limit register.
    FakeIntelMachine machine(0x106E5, 0xB);
    machine.SetLeaf(6, kLeaf6Dts | kLeaf6Turbo, 0, 0, 0);
    // The high 16 bits are the current limit and the low 16 the power limit, both in eighths:
    // 880/8 = 110 A and 760/8 = 95 W.
    machine.SetMsr(0x1AC, (880u << 16) | 760u);
    machine.SetMsr(0x1A2, TemperatureTarget(99, 0));
    machine.SetMsr(0x19C, ThermStatus(true, 40, false));
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetTdp(0), 95.0f);
    EXPECT_EQ(engine->GetState(0)->tdc, 110u);
    EXPECT_EQ(engine->GetTjMax(0), 99);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 59.0f);
}

TEST(IntelEngine, EveryQueryRejectsIndexesOutsideTheMachine) {
    SandyBridge machine;
    auto engine = Started(machine);
    // -1, the count itself and a value far past it must all be rejected. Each query then gives its
    // empty answer: 0, false, -1 for load, an empty string or null.
    for (int index : {-1, engine->GetThreadCount(), engine->GetThreadCount() + 100}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(engine->IsValidThread(index));
        EXPECT_EQ(engine->GetTemperature(index), 0.0f);
        EXPECT_EQ(engine->GetTjMax(index), 0);
        EXPECT_FALSE(engine->IsThrottling(index));
        EXPECT_FALSE(engine->IsCritical(index));
        EXPECT_FALSE(engine->IsThermalReadingValid(index));
        EXPECT_EQ(engine->GetVoltage(index), 0.0f);
        EXPECT_EQ(engine->GetTdp(index), 0.0f);
        EXPECT_EQ(engine->GetThreadLoad(index), -1);
        EXPECT_STREQ(engine->GetBrandString(index).get(), "");
        EXPECT_STREQ(engine->GetProcessorName(index).get(), "");
        EXPECT_EQ(engine->GetCodeName(index), nullptr);
        EXPECT_EQ(engine->GetMsrList(index)->GetCount(), 0);
        EXPECT_EQ(engine->GetThreadRegisterList(index), nullptr);
        EXPECT_EQ(engine->GetRecord(index), nullptr);
    }
}

TEST(IntelEngine, MsrListHoldsTheReadSlotsInRegisterOrder) {
    SandyBridge machine;
    auto engine = Started(machine);
    auto list = engine->GetMsrList(0);
    ASSERT_GT(list->GetCount(), 0);
    uint32_t previous = 0;
    bool sawThermStatus = false;
    // The walk uses MoveFirst, IsValid and MoveNext. Entries must come in ascending MSR number,
    // each with function 0, and each one an MSR the machine holds.
    for (list->MoveFirst(); list->IsValid(); list->MoveNext()) {
        const FunctionInfo* entry = list->Current();
        EXPECT_EQ(entry->function, 0u);
        EXPECT_GE(entry->regs.ecx, previous);
        EXPECT_EQ(machine.msrs.count(entry->regs.ecx), 1u) << std::hex << entry->regs.ecx;
        previous = entry->regs.ecx;
        // The thermal status entry must carry the value read at start, readout 57.
        sawThermStatus |= entry->regs.ecx == 0x19C && entry->regs.eax == ThermStatus(true, 57, false);
    }
    EXPECT_TRUE(sawThermStatus);
    // Marked reads carry the marker, plain ones do not.
    EXPECT_EQ(engine->GetRecord(0)->temperatureTarget.ebx, 0u);  // the second read replaced it
    EXPECT_EQ(engine->GetRecord(0)->packagePowerInfo.ebx, 1u);
    EXPECT_EQ(engine->GetRecord(0)->thermStatus[0].ebx, 0u);
}

// A child process holds the named "CPUIDSDK" lock. It sends 'h' once the lock is held and 'x' if
// locking failed. It releases on the next message and answers 'u'.
TEST(IntelEngine, LightPassGivesUpWhileAnotherProcessHoldsTheHardwareLock) {
    SandyBridge machine;
    auto engine = Started(machine);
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
    // Waiting for 'h' ensures the lock is held before the refresh runs.
    ASSERT_EQ(holder.Receive(), 'h');
    machine.SetMsr(0x19C, ThermStatus(true, 10, false));
    const int reads = machine.msrReads;
    // While another process holds the lock, the light pass makes no MSR read at all, and the
    // temperature stays 43.
    engine->Refresh();
    EXPECT_EQ(machine.msrReads, reads);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 43.0f);  // the previous reading stays
    holder.Send('r');
    ASSERT_EQ(holder.Receive(), 'u');
    holder.Wait();
    // Once the lock is free the pass reads again and picks up readout 10: 100 - 10 = 90.
    engine->Refresh();
    EXPECT_GT(machine.msrReads, reads);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 90.0f);
}

TEST(IntelEngine, UncoreScanHandsDevicesToPackagesWithinTheMachine) {
    SandyBridge machine;
    auto engine = machine.Engine();
    int scans = 0;
    // More uncore devices than the machine has packages: the extra ones have nowhere to go.
    engine->SetPciEnumerator([&](IKernelMode*, uint32_t scanLimit) {
        ++scans;
        // The engine asks with Sandy Bridge's limit of 8192.
        EXPECT_EQ(scanLimit, 8192u);
        std::vector<PciFunctionIdentity> devices;
        devices.push_back({0, 0, 0, 0x8086, 0x0100, 0x09, 6});
        for (uint32_t bus = 0xF0; bus < 0xF0 + 64; ++bus) {
            devices.push_back({bus, 0, 0, 0x8086, 0x2C11, 0, 6});
        }
        devices.push_back({0, 2, 0, 0x8086, 0x0122, 0, 3});
        return devices;
    });
    ASSERT_EQ(engine->Initialize(), 0);
    const int cores = engine->GetCoresPerPackage();
    ASSERT_GT(cores, 0);
    EXPECT_EQ(scans, 1);
    // The count is 64 while scans stays 1, so it comes from the scan made during Initialize, not
    // from a new one.
    EXPECT_EQ(engine->GetUncoreDeviceCount(), 64u);
    EXPECT_EQ(scans, 1);
    // The entry at bus 0, device 0 supplies the host bridge device id 0x0100 and revision 0x09.
    EXPECT_EQ(engine->GetState(0)->hostBridgeDevice, 0x0100);
    EXPECT_EQ(engine->GetState(0)->hostBridgeRevision, 0x09);
    const IntelThreadRecord* first = engine->GetRecord(0);
    // The first record takes the first uncore device, on bus 0xF0, and the device 2 entry as its
    // second device.
    EXPECT_TRUE(first->uncoreDevice.valid);
    EXPECT_EQ(first->uncoreDevice.bus, 0xF0u);
    EXPECT_TRUE(first->uncoreDevice2.valid);
    EXPECT_EQ(first->uncoreDevice2.address.device, 2u);
}

TEST(IntelEngine, OcMailboxSplitsDataAndStatus) {
    SandyBridge machine;
    // The hook puts the status above bit 32 and the data in the low 32 bits. Command 5 gives data
    // 0x1005 and status 0x1F.
    machine.kernel.ocMailbox = [](uint8_t command, uint8_t, uint8_t, uint64_t* out) {
        *out = (uint64_t{0x1F} << 32) | (0x1000u + command);
        return true;
    };
    auto engine = machine.Engine();
    uint32_t data = 0;
    uint8_t status = 0;
    EXPECT_TRUE(engine->ReadOcMailbox(5, 0, 0, &data, &status));
    EXPECT_EQ(data, 0x1005u);
    EXPECT_EQ(status, 0x1F);
    // Without a hook the read fails and both outputs keep their prior values, 7 and 9.
    machine.kernel.ocMailbox = nullptr;
    data = 7;
    status = 9;
    EXPECT_FALSE(engine->ReadOcMailbox(5, 0, 0, &data, &status));
    EXPECT_EQ(data, 7u);
    EXPECT_EQ(status, 9);
}

TEST(IntelEngine, ClockManagerStartsOnlyFromCore2OnwardsOutsideOldAtomAndNetBurst) {
    struct Case {
        uint32_t signature;
        bool starts;
    } cases[] = {{0x206A7, true}, {0x6F6, true}, {0x6E8, false}, {0x106CA, false}, {0xF43, false}};
    for (const Case& c : cases) {
        FakeIntelMachine machine(c.signature, 0xA);
        auto engine = Started(machine);
        EXPECT_EQ(engine->ShouldStartClockManager(), c.starts) << std::hex << c.signature;
    }
}

}  // namespace

namespace {

using namespace ardentis::test;

TEST(IntelEngineCpuidLimit, FullPassLiftsALimitForTheHighLeavesAndRestoresIt) {
    // A BIOS-limited Core 2: CPUID leaf 0 reports 2 until the limit is lifted.
    FakeIntelMachine machine(0x6F6, 0xA);
    machine.SetLeaf(6, kLeaf6Dts, 0, 0, 0);
    machine.SetMsr(0x19C, ThermStatus(true, 30, false));
    bool limited = true;
    std::vector<bool> requests;
    // The hook sets the highest leaf to 2 while limited and 0xA while lifted. Initialize must ask
    // for a lift first and restore the limit last, and leaf 6 being seen shows it was read in
    // between.
    machine.kernel.setLimitMaxCpuid = [&](bool limit) {
        requests.push_back(limit);
        limited = limit;
        machine.SetVendor("GenuineIntel", limit ? 2 : 0xA);
        return true;
    };
    machine.SetVendor("GenuineIntel", 2);
    auto engine = machine.Engine();
    ASSERT_EQ(engine->Initialize(), 0);
    EXPECT_TRUE(limited);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(requests.front());
    EXPECT_TRUE(requests.back());
    EXPECT_TRUE(engine->HasDts(0));  // leaf 6 was read while the limit was lifted
    // 100 - 30 = 70.
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 70.0f);  // desktop Core 2: TjMax 100
}

TEST(IntelEngineNames, FormatProcessorNameCutsToTheBuffer) {
    FakeIntelMachine machine(0x206A7, 0xD);
    auto engine = machine.Engine();
    const std::string longName(120, 'x');
    struct Case {
        const char* name;
        const char* suffix;
        const char* codeName;
        bool mobile;
        std::string expected;
    } cases[] = {
        {"Intel Core 2 Duo", "T7200", "Merom", true, "Mobile Intel Core 2 Duo T7200 (Merom)"},
        {"", "", "", false, "Genuine Intel Processor"},
        {"Intel Pentium 4", "HT 3.00", nullptr, false, "Intel Pentium 4 HT 3.00"},
        {longName.c_str(), "s", "c", false, std::string(99, 'x')},
    };
    // The buffer starts filled with '?', so a missing terminator would show in the string. The
    // 120-character name is cut to 99 characters plus a terminator. Empty inputs give the generic
    // name, a null code name drops the parenthesis, and mobile adds the "Mobile " prefix.
    for (const Case& c : cases) {
        char out[100];
        std::memset(out, '?', sizeof(out));
        engine->FormatProcessorName(out, c.name, c.suffix, c.codeName, c.mobile);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

}  // namespace

namespace {

using namespace ardentis::test;

TEST(IntelEngineFeatures, FlagsComeFromLeaf1AndTheExtendedLeaf) {
    FakeIntelMachine machine(0x206A7, 0xD);
    // VMX, EIST, SSE3, AES; HTT, MMX, SSE2; execute disable and Intel 64.
    machine.SetLeaf(1, 0x206A7, 0, (1u << 5) | (1u << 7) | (1u << 0) | (1u << 25),
                    (1u << 28) | (1u << 23) | (1u << 26));
    // Reporting 0x80000001 as the highest extended leaf brings leaf 0x80000001 into range.
    machine.SetLeaf(0x80000000, 0x80000001, 0, 0, 0);
    machine.SetLeaf(0x80000001, 0, 0, 0, (1u << 20) | (1u << 29));
    auto engine = machine.Engine();
    // The four listed features make four set bits in 0x17, and the five listed features make five
    // in 0xC19.
    ASSERT_EQ(engine->Initialize(), 0);
    // multi-threading, VMX, execute disable, EIST
    EXPECT_EQ(engine->GetFeatureFlags(0), 0x17u);
    // MMX, SSE2, SSE3, Intel 64, AES
    EXPECT_EQ(engine->GetExtendedFeatureFlags(0), 0xC19u);
}

}  // namespace
