// CVIA on fake machines: what the passes read and what the queries answer from it.
#include "engine/via.h"

#include "fake_via_machine.h"
#include "platform/cpuid_mutex.h"
#include "platform/forked_child.h"

#include "platform/cpuid_walk_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ardentis::test;

// Centaur power-state leaves: ebx is the performance status' low half (multiplier code in
// bits 15:8, VID in 7:0), ecx its high half (highest multiplier code in 15:8 with its VID in
// 7:0, lowest multiplier code in 31:24).
constexpr uint32_t PerfLow(uint32_t code, uint32_t vid) { return (code << 8) | vid; }
// Example: PerfHigh(20, 0x67, 8) = (8 << 24) | (20 << 8) | 0x67 = 0x08001467.
constexpr uint32_t PerfHigh(uint32_t maxCode, uint32_t vid, uint32_t minCode) {
    return (minCode << 24) | (maxCode << 8) | vid;
}

// A one-core VIA Nano U2250 at stepping 2: 10 x 133 MHz (codes count half multipliers).
struct NanoU2250 : FakeViaMachine {
    // Leaf 0xC0000004 eax 52 is the temperature the tests read; multiplier code 20 counts half
    // steps, so 10 x.
    NanoU2250() : FakeViaMachine(0x6F2, 0xA) {
        SetBrand("VIA Nano processor U2250@1.3+GHz");
        SetCentaurLeaves(0xC0000004);
        SetLeaf(0xC0000004, 52, PerfLow(20, 0x5F), PerfHigh(20, 0x67, 8), 0);
        SetMsr(0xCD, 1);        // 133 MHz
        // Set to 50 so that a temperature taken from this MSR would show as 50 rather than the
        // leaf's 52.
        SetMsr(0x1423, 50);
        // MSR 0x198 repeats the leaf's two halves, so the MSR and CPUID views agree.
        SetMsr(0x198, PerfHigh(20, 0x67, 8), PerfLow(20, 0x5F));
        SetMsr(0x199, PerfLow(20, 0x5F));
        SetMsr(0x19A, 0);
        // The kernel's live bus clock, which GetClockInfo reports (133.33 x 10 = 1333.3 MHz); the
        // full pass's clock block shows 133.34 instead.
        kernel.baseClockMhz = 133.33f;
    }
};

// A C7 of model 10 (Esther): 15 x 100 MHz, VID 0x13 (1.004 V), 45.5 degrees.
struct EstherC7 : FakeViaMachine {
    // Signature and MSR 0x1153 value are parameters so the naming test can vary model and platform
    // flags on the same machine.
    explicit EstherC7(uint32_t signatureRaw = 0x6A9, uint32_t platform = 0x00150000)
        : FakeViaMachine(signatureRaw, 1) {
        SetBrand("VIA Esther processor 1500MHz");
        // Leaf 0x80000006 ecx bits 31:16 give the L2 size in KB: 0x0080 = 128, which the cache
        // test expects when there is no leaf 4.
        SetLeaf(0x80000006, 0, 0, 0x0080A040, 0);
        SetCentaurLeaves(0xC0000002);
        // eax 0x2D80 is 45.5 degrees in 1/256 steps (0x2D = 45, 0x80 / 256 = 0.5), which the
        // engine reports rounded up to 46. On the C7 the code is the multiplier itself: 15 x 100 =
        // 1500 MHz.
        SetLeaf(0xC0000002, 0x2D80, PerfLow(15, 0x13), PerfHigh(15, 0x13, 4), 0);
        SetMsr(0x1B, 0xFEE00900);
        SetMsr(0x2A, 0);
        SetMsr(0x198, PerfHigh(15, 0x13, 4), PerfLow(15, 0x13));
        SetMsr(0x199, PerfLow(15, 0x13));
        SetMsr(0x19A, 0);
        SetMsr(0x1107, 0x0F13);
        SetMsr(0x1153, platform);
        SetMsr(0x1154, platform >> 16);  // the same flags on model 13 (bits 3:2 and 5:4)
        // Model 13 takes its power status from this MSR: C7OfModel13ReadsItsMultiplier expects the
        // recorded ecx to be 0x110F.
        SetMsr(0x110F, 0x0F13);
        kernel.baseClockMhz = 100.0f;
    }
};

// powerOnConfig eax: C3 multiplier code (bit 4 in bit 27) and bus code.
constexpr uint32_t PowerOnConfig(unsigned code, unsigned bus) {
    // Example: PowerOnConfig(13, 1) = (13 << 22) | (1 << 18) = 0x03440000, with bit 27 clear since
    // 13 < 16; NehemiahC3 uses it and expects a 7.5 default multiplier.
    return ((code & 0xF) << 22) | ((code & 0x10) ? 1u << 27 : 0u) | (bus << 18);
}

// A C3 Nehemiah (C5P): 7.5 x 133 MHz, temperature from the ACPI fallback.
struct NehemiahC3 : FakeViaMachine {
    // What every ACPI temperature query answers; tests change it between passes to drive the
    // engine's reading.
    AcpiTemperature acpi{true, 55, 90};
    // Each zone the engine asks for, in call order.
    std::vector<uint32_t> zones;

    NehemiahC3() : FakeViaMachine(0x698, 1) {
        SetBrand("VIA Nehemiah");
        SetCentaurLeaves(0xC0000001);
        SetMsr(0x2A, PowerOnConfig(13, 1));
        SetMsr(0x110A, 0);
        // The callback captures this, so the NehemiahC3 must stay where it is while the engine can
        // call it.
        kernel.acpiTemperature = [this](uint32_t zone, AcpiTemperature* out) {
            zones.push_back(zone);
            *out = acpi;
            return true;
        };
    }
};

// A failing Initialize is recorded as a test failure, but the engine is still returned so the
// later checks run.
std::unique_ptr<CVIA> Started(FakeViaMachine& machine) {
    auto engine = machine.ViaEngine();
    EXPECT_EQ(engine->Initialize(), 0);
    return engine;
}

// A null name becomes "(null)" so EXPECT_EQ can compare it with text and report the difference.
std::string Text(const EngineText& text) { return text ? text.get() : "(null)"; }

TEST(ViaEngine, NanoAtStepping2WithOneCore) {
    NanoU2250 machine;
    auto engine = Started(machine);
    ASSERT_GT(engine->GetThreadCount(), 0);
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->GetFamilyModel(i), 0x6F0u);
        EXPECT_EQ(engine->GetCpuidSignature(i), 0x6F2u);
        // Model word U2250 and the CNA code name follow from the brand string and signature 0x6F2.
        EXPECT_EQ(Text(engine->GetProcessorName(i)), "VIA Nano U2250 (Isaiah CNA)");
        EXPECT_STREQ(engine->GetRevisionName(i), "A3");
        EXPECT_STREQ(engine->GetSocketName(i), "NanoBGA2 (400-ball)");
        EXPECT_EQ(engine->GetLithography(i), 65);
        EXPECT_TRUE(engine->HasViaSensor(i));
        // The CPUID leaf's temperature, not MSR 0x1423's.
        EXPECT_FLOAT_EQ(engine->GetTemperature(i), 52.0f);
        EXPECT_EQ(engine->GetTjMax(i), 0);
        EXPECT_TRUE(engine->IsThermalReadingValid(i));
        EXPECT_FALSE(engine->IsCritical(i));
        EXPECT_FALSE(engine->IsThrottling(i));
        EXPECT_NEAR(engine->GetVoltage(i), 1.1f, 1e-5);
        EXPECT_NEAR(engine->GetDefaultVoltage(i), 1.2f, 1e-5);
        EXPECT_FALSE(engine->GetState(i)->mobile);

        const ClockInfo& block = engine->GetState(i)->clockBlock;
        EXPECT_FLOAT_EQ(block.defaultMultiplier, 10.0f);
        EXPECT_FLOAT_EQ(block.maxMultiplier, 10.0f);
        EXPECT_FLOAT_EQ(block.minMultiplier, 4.0f);
        // The block keeps the full pass's 133.34 MHz and 1333.4 MHz; GetClockInfo below uses the
        // kernel's 133.33.
        EXPECT_FLOAT_EQ(block.busClock, 133.34f);
        EXPECT_FLOAT_EQ(block.frequency, 1333.4f);

        const ClockInfo clock = engine->GetClockInfo(i);
        EXPECT_FLOAT_EQ(clock.multiplier, 10.0f);
        EXPECT_FLOAT_EQ(clock.busClock, 133.33f);
        EXPECT_FLOAT_EQ(clock.frequency, 1333.3f);
        EXPECT_FLOAT_EQ(clock.defaultMultiplier, 10.0f);
        // Link clock = link factor x bus clock: 4 x 133.33 = 533.32 MHz.
        EXPECT_EQ(clock.linkFactor, 4u);
        EXPECT_FLOAT_EQ(clock.linkClock, 533.32f);
    }
    // Engine-wide or per-thread facts asked of thread 0 only; the engine reports none of them for
    // the Nano.
    EXPECT_FALSE(engine->IsPowerReadingSupported(0));
    EXPECT_FALSE(engine->HasDigitalThermalSensor(0));
    EXPECT_FALSE(engine->HasVoltageRegister(0));
    EXPECT_FALSE(engine->SupportsEffectiveClock());
    EXPECT_FALSE(engine->ReportsTCase());
    EXPECT_EQ(Text(engine->GetBrandString(0)), "VIA Nano processor U2250@1.3+GHz");
}

TEST(ViaEngine, LightPassFollowsTheNanoPowerStateLeaf) {
    NanoU2250 machine;
    auto engine = Started(machine);
    // Temperature 61 and code 12, i.e. 12 half steps = 6 x; the highest-state half is unchanged.
    machine.SetLeaf(0xC0000004, 61, PerfLow(12, 0x4B), PerfHigh(20, 0x67, 8), 0);
    // Refresh runs the light pass, which rereads this leaf.
    engine->Refresh();
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 61.0f);
    EXPECT_FLOAT_EQ(engine->GetClockInfo(0).multiplier, 6.0f);
    EXPECT_NEAR(engine->GetVoltage(0), 0.85f, 1e-5);
    // The light pass reads no identification: the name keeps its full-pass clocks.
    EXPECT_EQ(Text(engine->GetProcessorName(0)), "VIA Nano U2250 (Isaiah CNA)");
}

TEST(ViaEngine, OtherProcessorsWithTheViaSensorKeepTheFullPassReading) {
    // Signature 0x6B2 is in no identification table, yet the engine still reads the VIA sensor MSR
    // 0x1423.
    FakeViaMachine machine(0x6B2, 1);
    machine.SetMsr(0x1423, 40);
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 40.0f);
    machine.SetMsr(0x1423, 60);
    // The light pass does not reread MSR 0x1423, so the 40 from the full pass stays.
    engine->Refresh();
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 40.0f);
    // RefreshBlocking(false) runs a full pass, which picks up the new 60.
    engine->RefreshBlocking(false);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 60.0f);
    // An unknown processor gets an empty name, not a null one, and no revision.
    EXPECT_EQ(Text(engine->GetProcessorName(0)), "");
    EXPECT_STREQ(engine->GetRevisionName(0), "");
}

TEST(ViaEngine, C7TemperatureRoundsUpFromTheCpuidLeaf) {
    EstherC7 machine;
    auto engine = Started(machine);
    // 45.5 from eax 0x2D80 rounds up to 46; the leaf gives no TjMax, so 0.
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 46.0f);
    EXPECT_EQ(engine->GetTjMax(0), 0);
    // Validity follows the MSR 0x1423 read, which the C7 lacks, whatever the leaf says.
    EXPECT_FALSE(engine->IsThermalReadingValid(0));
    // Once MSR 0x1423 can be read, the next full pass marks the reading valid, while the value
    // still comes from the leaf.
    machine.SetMsr(0x1423, 0);
    engine->RefreshBlocking(false);
    EXPECT_TRUE(engine->IsThermalReadingValid(0));
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 46.0f);
}

TEST(ViaEngine, C7NameSocketAndMobileByPlatformFlags) {
    struct Case {
        uint32_t signatureRaw;
        uint32_t platform;  // MSR 0x1153; model 13 reads its bits 21:16 as MSR 0x1154 bits 5:0
        const char* name;
        const char* socket;
        bool mobile;
    } cases[] = {
        {0x6A9, 0x00150000, "Mobile VIA C7-M 754 (Esther)", "Socket M (479-pin)", true},
        {0x6A9, 0x00040000, "VIA C7 1.5 (Esther)", "NanoBGA2 (400-ball)", false},
        {0x6A9, 0x00080000, "VIA Eden 1.5GHz (Esther)", "NanoBGA2 (400-ball)", false},
        {0x6A9, 0x000C0000, "VIA C7-D 1.5 (Esther)", "NanoBGA2 (400-ball)", false},
        {0x6A0, 0x00150000, "Mobile VIA C7-M 754 (Esther)", "Socket M (479-pin)", true},
        {0x6D0, 0x00150000, "Mobile VIA C7-M 754 (Esther)", "Socket M (479-pin)", true},
        {0x6D0, 0x00040000, "VIA C7 1.5 (Esther)", "NanoBGA2 (400-ball)", false},
        {0x6D0, 0x000C0000, "VIA C7-D 1.5 (Esther)", "NanoBGA2 (400-ball)", false},
    };
    // Each row builds its own machine. Platform values 0x04, 0x08 and 0x0C in bits 21:16 differ in
    // bits 3:2 (1, 2, 3) and give the desktop C7, Eden and C7-D names. Lithography, the 100 MHz
    // bus, 1500 MHz and the 1.004 V default come from the shared EstherC7 setup for both models.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.signatureRaw << " " << c.platform);
        EstherC7 machine(c.signatureRaw, c.platform);
        auto engine = Started(machine);
        EXPECT_EQ(Text(engine->GetProcessorName(0)), c.name);
        EXPECT_STREQ(engine->GetSocketName(0), c.socket);
        EXPECT_EQ(engine->GetState(0)->mobile, c.mobile);
        EXPECT_EQ(engine->GetLithography(0), 90);
        EXPECT_FLOAT_EQ(engine->GetState(0)->clockBlock.busClock, 100.0f);
        EXPECT_FLOAT_EQ(engine->GetState(0)->frequency, 1500.0f);
        EXPECT_NEAR(engine->GetState(0)->defaultVoltage, 1.004f, 1e-5);
    }
}

TEST(ViaEngine, C7OfModel10ReadsItsMultiplierFromThePowerStateLeaf) {
    // The current multiplier follows CPUID 0xC0000002 ebx from pass to pass: 15 at first,
    // then 6 once PowerSaver has stepped down; never a measurement against the time-stamp
    // counter (which runs at the highest clock whatever the multiplier).
    EstherC7 machine;
    auto engine = Started(machine);
    // 15 from the ebx code at the first pass.
    EXPECT_FLOAT_EQ(engine->GetCurrentMultiplier(0), 15.0f);
    ClockInfo clock = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(clock.multiplier, 15.0f);
    EXPECT_FLOAT_EQ(clock.busClock, 100.0f);
    EXPECT_FLOAT_EQ(clock.frequency, 1500.0f);
    EXPECT_FLOAT_EQ(clock.defaultMultiplier, 15.0f);
    EXPECT_FLOAT_EQ(clock.maxMultiplier, 15.0f);
    EXPECT_FLOAT_EQ(clock.minMultiplier, 4.0f);
    EXPECT_EQ(clock.linkFactor, 4u);
    // 4 x 100 MHz.
    EXPECT_FLOAT_EQ(clock.linkClock, 400.0f);
    EXPECT_NEAR(engine->GetVoltage(0), 1.004f, 1e-5);

    // Code 6 with VID 0x05, the highest state unchanged: after the light pass the current clock is
    // 6 x 100 = 600 MHz while the default multiplier stays 15.
    machine.SetLeaf(0xC0000002, 0x2D80, PerfLow(6, 0x05), PerfHigh(15, 0x13, 4), 0);
    engine->Refresh();
    clock = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(clock.multiplier, 6.0f);
    EXPECT_FLOAT_EQ(clock.frequency, 600.0f);
    EXPECT_FLOAT_EQ(clock.defaultMultiplier, 15.0f);
    EXPECT_NEAR(engine->GetVoltage(0), 0.78f, 1e-5);
}

// Model 13 reads leaf 0xC0000002 eax as whole degrees, unlike model 10's 1/256 steps.
TEST(ViaEngine, C7OfModel13ReadsItsMultiplier) {
    EstherC7 machine(0x6D0, 0x000C0000);
    machine.SetLeaf(0xC0000002, 48, PerfLow(12, 0x0F), PerfHigh(15, 0x13, 4), 0);
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 48.0f);  // eax as it is
    const ClockInfo clock = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(clock.multiplier, 12.0f);
    EXPECT_FLOAT_EQ(clock.frequency, 1200.0f);
    EXPECT_STREQ(engine->GetRevisionName(0), "C5R");
    // The record keeps the number of the MSR it read in ecx: model 13 reads its power status from
    // MSR 0x110F.
    EXPECT_EQ(engine->GetRecord(0)->powerStatus.ecx, 0x110Fu);
    EXPECT_EQ(engine->GetRecord(0)->msr1154.ebx, 1u);
}

TEST(ViaEngine, C3NehemiahTakesItsTemperatureFromAcpi) {
    NehemiahC3 machine;
    auto engine = Started(machine);
    // The last thread index, which should be the zone of the final ACPI query.
    const int last = engine->GetThreadCount() - 1;
    EXPECT_FALSE(engine->HasViaSensor(0));
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 55.0f);
    EXPECT_EQ(engine->GetTjMax(0), 90);
    EXPECT_TRUE(engine->IsThermalReadingValid(0));
    EXPECT_FALSE(engine->IsCritical(0));
    ASSERT_FALSE(machine.zones.empty());
    EXPECT_EQ(machine.zones.back(), static_cast<uint32_t>(last));  // one zone per thread index

    struct Step {
        const char* behaviour;
        AcpiTemperature acpi;
        float celsius;
        int tjMax;
        bool critical;
    } steps[] = {
        {"one degree below the limit", {true, 89, 90}, 89.0f, 90, false},
        {"at the limit", {true, 90, 90}, 90.0f, 90, true},
        {"no limit", {true, 95, 0}, 95.0f, 0, false},
        {"below zero", {true, 0xFFFB, 90}, -5.0f, 90, false},
        {"invalid", {false, 0, 0}, 0.0f, 0, false},
    };
    // Each step changes the ACPI answer and runs a light pass. Critical means the temperature has
    // reached the limit (90 at 90, not 89); 95 with no limit is not critical; 0xFFFB is read as a
    // signed 16-bit value (0x10000 - 0xFFFB = 5, so -5); an invalid answer gives 0 degrees, no
    // limit and an invalid reading.
    for (const Step& step : steps) {
        machine.acpi = step.acpi;
        engine->Refresh();
        EXPECT_FLOAT_EQ(engine->GetTemperature(0), step.celsius) << step.behaviour;
        EXPECT_EQ(engine->GetTjMax(0), step.tjMax) << step.behaviour;
        EXPECT_EQ(engine->IsCritical(0), step.critical) << step.behaviour;
        EXPECT_EQ(engine->IsThermalReadingValid(0), step.acpi.valid) << step.behaviour;
    }
}

TEST(ViaEngine, C3NehemiahClocksAndNames) {
    struct Case {
        uint32_t msr110A;
        const char* name;
        const char* socket;
    } cases[] = {
        {0, "VIA C3 1.0 (Nehemiah C)", "Socket 370 (370-pin)"},
        {1u << 15, "Mobile VIA C3-M 1.0 (Nehemiah C)", "EBGA (368-ball)"},
    };
    for (const Case& c : cases) {
        NehemiahC3 machine;
        // MSR 0x110A bit 15 selects the mobile name and the EBGA socket; with it clear, the
        // desktop C3 on Socket 370.
        machine.SetMsr(0x110A, c.msr110A);
        auto engine = Started(machine);
        EXPECT_EQ(Text(engine->GetProcessorName(0)), c.name);
        EXPECT_STREQ(engine->GetSocketName(0), c.socket);
        EXPECT_STREQ(engine->GetRevisionName(0), "C5P");
        EXPECT_EQ(engine->GetLithography(0), 130);
        const ClockInfo& block = engine->GetState(0)->clockBlock;
        EXPECT_FLOAT_EQ(block.defaultMultiplier, 7.5f);
        EXPECT_FLOAT_EQ(block.busClock, 133.34f);
        // 7.5 x 133.34 = 1000.05 MHz.
        EXPECT_FLOAT_EQ(block.frequency, 1000.05f);
        EXPECT_EQ(engine->GetRecord(0)->msr110A.ebx, 1u);
    }
}

TEST(ViaEngine, WithoutABusClockGetClockInfoDerivesItFromTheMeasuredClock) {
    NehemiahC3 machine;  // no local APIC: the kernel interface measures no bus clock
    auto engine = Started(machine);
    // No bus clock after the full pass.
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 0.0f);
    // GetClockInfo derives a bus clock from the measured clock and the 7.5 multiplier, and keeps
    // it, as the last check shows.
    const ClockInfo clock = engine->GetClockInfo(0);
    EXPECT_FLOAT_EQ(clock.multiplier, 7.5f);
    ASSERT_GT(clock.busClock, 0.0f);
    EXPECT_FLOAT_EQ(clock.frequency, clock.busClock * 7.5f);
    // Link factor 1 here, against 4 on the Nano and the C7.
    EXPECT_EQ(clock.linkFactor, 1u);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), clock.busClock);
}

TEST(ViaEngine, ABusClockMissedByThePassIsMeasuredOverALongerWindow) {
    NanoU2250 machine;
    std::vector<uint32_t> windows;
    // The first measurement, over 5000 us, yields 0, so the pass finds no bus clock; any other
    // window yields 166.67.
    machine.kernel.baseClock = [&windows](uint32_t windowUs) {
        windows.push_back(windowUs);
        return windowUs == 5000 ? 0.0f : 166.67f;
    };
    auto engine = Started(machine);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 0.0f);
    const ClockInfo clock = engine->GetClockInfo(0);
    // 10 x 166.67 = 1666.7 MHz.
    EXPECT_FLOAT_EQ(clock.busClock, 166.67f);
    EXPECT_FLOAT_EQ(clock.frequency, 1666.7f);
    EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), 166.67f);
    // Exactly two measurements: the pass's 5000 us one and GetClockInfo's 100000 us retry, whose
    // value is then kept as the engine's bus clock.
    EXPECT_EQ(windows, (std::vector<uint32_t>{5000, 100000}));
}

TEST(ViaEngine, WinChipMultiplierAndNames) {
    // Signature 0x588 is named WinChip 2A, 350 nm, with no revision, and the engine reports
    // voltage 0.
    FakeViaMachine machine(0x588, 1);
    machine.SetMsr(0x147, 4u << 23);  // 6
    machine.SetMsr(0x10A, 0);         // / 2
    machine.SetMsr(0x1147, 0x1);
    auto engine = Started(machine);
    // MSR 0x147's 6 divided by MSR 0x10A's 2 gives 3, both current and default.
    EXPECT_FLOAT_EQ(engine->GetCurrentMultiplier(0), 3.0f);
    EXPECT_FLOAT_EQ(engine->GetState(0)->clockBlock.defaultMultiplier, 3.0f);
    EXPECT_EQ(Text(engine->GetProcessorName(0)), "IDT WinChip 2A");
    EXPECT_STREQ(engine->GetSocketName(0), "Socket 5 / (Super) Socket 7 (321 pin)");
    EXPECT_EQ(engine->GetLithography(0), 350);
    EXPECT_STREQ(engine->GetRevisionName(0), "");
    EXPECT_FLOAT_EQ(engine->GetVoltage(0), 0.0f);
    EXPECT_EQ(engine->GetRecord(0)->msr1147.ebx, 1u);
    EXPECT_EQ(engine->GetRecord(0)->msr147.ebx, 0u);
}

TEST(ViaEngine, MsrListFollowsTheRegisterListWithItsMarks) {
    EstherC7 machine;
    // So the C7's MSR 0x1423 appears in the list.
    machine.SetMsr(0x1423, 0);
    auto engine = Started(machine);
    auto list = engine->GetMsrList(0);
    std::vector<uint32_t> msrs;
    std::vector<uint32_t> marks;
    for (list->MoveFirst(); list->IsValid(); list->MoveNext()) {
        msrs.push_back(list->Current()->regs.ecx);
        marks.push_back(list->Current()->regs.ebx);
        EXPECT_EQ(list->Current()->function, 0u);
    }
    // Listed in the engine's register-list order, not by number: 0x1107 comes before 0x19A. Each
    // entry carries its MSR number in ecx and a mark in ebx, with function 0.
    EXPECT_EQ(msrs, (std::vector<uint32_t>{0x1B, 0x2A, 0x198, 0x199, 0x1107, 0x19A, 0x1153, 0x1423}));
    EXPECT_EQ(marks, (std::vector<uint32_t>{1, 1, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(engine->GetThreadRegisterList(0)->GetCount(), 14);
}

TEST(ViaEngine, CachesFromLeaf4OrTheExtendedLeaves) {
    NanoU2250 nano;
    // Leaf 1 ebx bits 23:16 = 2 logical processors, and edx bit 28 set.
    nano.SetLeaf(1, 0x6FC, 0x00020000, 0, 1u << 28);
    // Leaf 4 subleaves in the standard deterministic cache format: eax 0x121 is level 1 data,
    // 0x122 level 1 instruction, 0x143 level 2 unified; ebx 0x03C0003F is 16 ways x 1 partition x
    // 64-byte lines, and ecx + 1 is the set count. Level 1 data: 16 x 64 x 64 = 64 KB; level 2: 16
    // x 64 x 1024 = 1024 KB.
    nano.leaves[{4, 0}] = CpuRegisters{0x04000121, 0x03C0003F, 0x3F, 0};
    nano.leaves[{4, 1}] = CpuRegisters{0x04000122, 0x03C0003F, 0x3F, 0};
    nano.leaves[{4, 2}] = CpuRegisters{0x04000143, 0x03C0003F, 0x3FF, 0};
    // An all-zero subleaf (type 0) ends the walk, so two levels.
    nano.leaves[{4, 3}] = CpuRegisters{};
    auto engine = Started(nano);
    EXPECT_EQ(engine->GetState(0)->l2CacheKb, 1024u);
    EXPECT_EQ(engine->GetState(0)->l3CacheKb, 0u);
    EXPECT_EQ(engine->GetCacheDescriptors(0).level1Data.sizeKb, 64u);
    // Level 2 eax bits 25:14 hold threads sharing minus one (0, so 1), and bits 31:26 cores minus
    // one (1, so 2).
    EXPECT_EQ(engine->GetCacheSharing(0, 2), 1u);
    EXPECT_EQ(engine->GetCacheCoreSharing(0, 2), 2u);
    EXPECT_EQ(engine->GetCacheSharing(0, 3), 0u);
    EXPECT_EQ(engine->GetCacheLevels(0), 2);

    // The C7's highest leaf is 1, so its L2 comes from leaf 0x80000006 and no sharing is known.
    EstherC7 c7;
    auto c7Engine = Started(c7);
    EXPECT_EQ(c7Engine->GetState(0)->l2CacheKb, 128u);
    EXPECT_EQ(c7Engine->GetCacheSharing(0, 2), 0u);
}

TEST(ViaEngine, CacheLeafWalkEndsOnAProcessorThatNeverReportsTheEnd) {
    NanoU2250 machine;
    // Every subleaf reports a level 1 data cache, and none reports the end.
    for (uint32_t sub = 0; sub < 100; ++sub) {
        machine.leaves[{4, sub}] = CpuRegisters{0x04000121, 0x03C0003F, 0x3F, 0};
    }
    auto engine = Started(machine);
    // The walk stops at kMaxEnumeratedSubleaves instead of reading all 100.
    EXPECT_EQ(engine->GetRecord(0)->cacheLeaves.GetCount(), static_cast<int>(ardentis::cpuid::kMaxEnumeratedSubleaves));
}

TEST(ViaEngine, ExtendedCpuidLeavesIncludeTheCentaurLeaves) {
    NanoU2250 machine;
    auto engine = Started(machine);
    auto list = engine->GetExtendedCpuidLeaves(0);
    std::vector<uint32_t> leaves;
    for (list->MoveFirst(); list->IsValid(); list->MoveNext()) {
        leaves.push_back(list->Current()->function);
    }
    // Both the extended and the Centaur ranges appear, and the list ends at the highest Centaur
    // leaf, which SetCentaurLeaves(0xC0000004) set.
    for (uint32_t leaf : {0x80000000u, 0x80000004u, 0xC0000000u, 0xC0000001u, 0xC0000004u}) {
        EXPECT_NE(std::find(leaves.begin(), leaves.end(), leaf), leaves.end()) << std::hex << leaf;
    }
    EXPECT_EQ(leaves.back(), 0xC0000004u);
}

TEST(ViaEngine, FeatureFlags) {
    NanoU2250 machine;
    // Leaf 1 ecx bits 5 and 7 and edx bit 28, and leaf 0x80000001 edx bit 20: one source bit for
    // each flag named below.
    machine.SetLeaf(1, 0x6F2, 0, (1u << 5) | (1u << 7), 1u << 28);
    machine.SetLeaf(0x80000001, 0, 0, 0, 1u << 20);
    auto engine = Started(machine);
    EXPECT_EQ(engine->GetFeatureFlags(0), 0x17u);  // multi-threading, VMX, execute-disable, EIST
}

TEST(ViaEngine, BadIndexesAreRejected) {
    NanoU2250 machine;
    auto engine = Started(machine);
    // One below the first index and one past the last.
    for (int index : {-1, engine->GetThreadCount()}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(engine->IsValidThread(index));
        EXPECT_EQ(engine->GetTemperature(index), 0.0f);
        EXPECT_EQ(engine->GetTjMax(index), 0);
        EXPECT_FALSE(engine->IsThermalReadingValid(index));
        EXPECT_FALSE(engine->IsCritical(index));
        EXPECT_EQ(engine->GetVoltage(index), 0.0f);
        EXPECT_EQ(engine->GetDefaultVoltage(index), 0.0f);
        // Pointer-returning queries give null, except GetMsrList, which gives an empty list.
        EXPECT_EQ(engine->GetProcessorName(index), nullptr);
        EXPECT_STREQ(engine->GetRevisionName(index), "");
        EXPECT_STREQ(engine->GetSocketName(index), "");
        EXPECT_EQ(engine->GetLithography(index), 0);
        EXPECT_EQ(engine->GetClockInfo(index).frequency, 0.0f);
        EXPECT_EQ(engine->GetClockInfo(index).linkFactor, 0u);
        EXPECT_EQ(engine->GetThreadLoad(index), -1);
        EXPECT_EQ(engine->GetMsrList(index)->GetCount(), 0);
        EXPECT_EQ(engine->GetThreadRegisterList(index), nullptr);
    }
}

TEST(ViaEngine, InitializeResultCodesAndASecondCall) {
    NanoU2250 missing;
    // Initialize reports 1 when the driver is missing; the engine then has no valid thread, even
    // after Refresh.
    missing.kernel.driverLoaded = false;
    auto engine = missing.ViaEngine();
    EXPECT_EQ(engine->Initialize(), 1);
    engine->Refresh();
    EXPECT_FALSE(engine->IsValidThread(0));
    EXPECT_EQ(engine->GetTemperature(0), 0.0f);

    NanoU2250 old;
    // An unsupported driver version gives 4.
    old.kernel.versionSupported = false;
    EXPECT_EQ(old.ViaEngine()->Initialize(), 4);

    NanoU2250 machine;
    auto started = Started(machine);
    // A second Initialize returns 0 without one more CPUID call or MSR read.
    const int cpuid = machine.cpuidCalls;
    const int reads = machine.msrReads;
    EXPECT_EQ(started->Initialize(), 0);
    EXPECT_EQ(machine.cpuidCalls, cpuid);
    EXPECT_EQ(machine.msrReads, reads);
}

TEST(ViaEngine, LightPassReadsNothingWhileAnotherProcessHoldsTheHardwareLock) {
    NanoU2250 machine;
    auto engine = Started(machine);
    // The child takes the named "CPUIDSDK" lock and reports 'h', or 'x' if it cannot; it holds the
    // lock until the parent's message, then unlocks and reports 'u'.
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
    machine.SetLeaf(0xC0000004, 70, PerfLow(20, 0x5F), PerfHigh(20, 0x67, 8), 0);
    const int cpuid = machine.cpuidCalls;
    engine->Refresh();
    // While another process holds the lock, the light pass makes no CPUID call, so the temperature
    // stays 52 instead of the new 70.
    EXPECT_EQ(machine.cpuidCalls, cpuid);
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 52.0f);
    holder.Send('r');
    ASSERT_EQ(holder.Receive(), 'u');
    // Only after 'u' and the child's exit does the next pass run, and that pass reads 70.
    holder.Wait();
    engine->Refresh();
    EXPECT_FLOAT_EQ(engine->GetTemperature(0), 70.0f);
}

}  // namespace
