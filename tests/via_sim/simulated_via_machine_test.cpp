// The VIA engine on simulated machines through the real driver path: run under
// "scripts/simrun <machine> --", the engine reaches the driver core over /dev/pelmix_drv and
// the machine's processors. The expected values are worked out by hand from the descriptions
// in sim/machines/.
#include "engine/create_engine.h"
#include "engine/via.h"

#include "platform/kernel_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct MachineExpectation {
    const char* machine;
    int threads;
    uint32_t signatureRaw;
    const char* name;
    const char* revision;
    const char* socket;
    int nanometres;
    std::vector<float> celsius;  // per thread
    bool readingValid;
    float volts;
    float defaultVolts;
    // The full pass's clock block.
    float defaultMultiplier;
    float minMultiplier;
    float blockBusMhz;
    float blockMhz;
    // The engine's bus clock from the local APIC timer (0: none can be measured) and the
    // current multiplier (0: measured against the processor clock).
    float apicBusMhz;
    float multiplier;
    uint32_t linkFactor;
    uint32_t l2CacheKb;
    std::vector<uint32_t> msrs;  // the readings of GetMsrList, in order
};

const MachineExpectation kMachines[] = {
    // Signature 0x690, raw 0x698: Nehemiah C, C5P, Socket 370, 130 nm. Multiplier code 13 of
    // MSR 0x2A is 7.5, bus code 1 is 133.34 MHz: 1000.05 MHz, "1.0". No ACPI thermal source,
    // no local APIC.
    {"via-c3-nehemiah", 1, 0x698, "VIA C3 1.0 (Nehemiah C)", "C5P", "Socket 370 (370-pin)", 130, {0.0f}, false,
     0.0f, 0.0f, 7.5f, 7.5f, 133.34f, 1000.05f, 0.0f, 7.5f, 1, 64, {0x2A, 0x110A}},
    // Signature 0x6A0, raw 0x6A9: MSR 0x1153 bits 19:18 = 01 and 21:20 = 01, platform flags 0
    // (mobile). CPUID 0xC0000002: eax 0x2D80 = 45 + 1 degrees; ecx 0x04000F13: highest
    // multiplier 15, lowest 4, VID 0x13: 0.7 + 0.016 x 19 = 1.004 V, so a model number:
    // (15 - 10) x 10 + 4 = 54 on the 100 MHz bus. No MSR 0x1423: the reading is not valid.
    // ebx 0x0F13: the current multiplier is 15, so 1500 MHz on the 100 MHz bus.
    {"via-c7m", 1, 0x6A9, "Mobile VIA C7-M 754 (Esther)", "C5J", "Socket M (479-pin)", 90, {46.0f}, false,
     1.004f, 1.004f, 15.0f, 4.0f, 100.0f, 1500.0f, 100.0f, 15.0f, 4, 128,
     {0x1B, 0x198, 0x199, 0x1107, 0x19A, 0x1153}},
    // Signature 0x6F0, raw 0x6FB: two cores, "Nano X2"; brand "VIA Nano X2 L4350 @ 1.6+ GHz"
    // gives "L4350"; stepping 11: Isaiah CNC, A1, 40 nm. CPUID 0xC0000004 per processor: 47
    // and 49 degrees; ebx 0x105F: multiplier 16 / 2 = 8, VID 0x5F: (95 - 7) x 12.5 mV = 1.1 V;
    // ecx 0x084B1067: highest 8, lowest 4, VID 0x67: 1.2 V. FSB code 2: 200 MHz.
    {"via-nano-x2", 2, 0x6FB, "VIA Nano X2 L4350 (Isaiah CNC)", "A1", "NanoBGA2 (400-ball)", 40, {47.0f, 49.0f}, true,
     1.1f, 1.2f, 8.0f, 4.0f, 200.0f, 1600.0f, 200.0f, 8.0f, 4, 1024,
     {0x1B, 0xCD, 0x198, 0x199, 0x19A, 0x1423}},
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

// The bus clock measured through the local APIC timer against the machine's PM timer.
constexpr float kBusClockTolerance = 0.01f;

class SimulatedViaMachine : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not "
                                     << (machine != nullptr ? machine : "the real machine");
        engine = std::make_unique<CVIA>(ardentis::ProcessKernelMode());
        ASSERT_EQ(engine->Initialize(), 0);
        ASSERT_EQ(engine->GetThreadCount(), expected->threads);
    }

    const MachineExpectation* expected = nullptr;
    std::unique_ptr<CVIA> engine;
};

TEST_F(SimulatedViaMachine, CreateEngineChoosesTheViaEngine) {
    auto created = CreateEngine(ardentis::ProcessKernelMode());
    EXPECT_NE(dynamic_cast<CVIA*>(created.get()), nullptr);
}

TEST_F(SimulatedViaMachine, IdentifiesTheProcessor) {
    for (int i = 0; i < expected->threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->GetCpuidSignature(i), expected->signatureRaw);
        EXPECT_EQ(std::string(engine->GetProcessorName(i).get()), expected->name);
        EXPECT_STREQ(engine->GetRevisionName(i), expected->revision);
        EXPECT_STREQ(engine->GetSocketName(i), expected->socket);
        EXPECT_EQ(engine->GetLithography(i), expected->nanometres);
        EXPECT_EQ(engine->GetState(i)->l2CacheKb, expected->l2CacheKb);
    }
}

TEST_F(SimulatedViaMachine, TemperaturesAndVoltagesOverLightPasses) {
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < expected->threads; ++i) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " thread " << i);
            EXPECT_FLOAT_EQ(engine->GetTemperature(i), expected->celsius[static_cast<size_t>(i)]);
            EXPECT_EQ(engine->GetTjMax(i), 0);
            EXPECT_EQ(engine->IsThermalReadingValid(i), expected->readingValid);
            EXPECT_FALSE(engine->IsCritical(i));
            EXPECT_NEAR(engine->GetVoltage(i), expected->volts, 1e-5);
            EXPECT_NEAR(engine->GetDefaultVoltage(i), expected->defaultVolts, 1e-5);
        }
        engine->Refresh();
    }
}

TEST_F(SimulatedViaMachine, ClocksFromTheRegistersAndTheBusClock) {
    for (int i = 0; i < expected->threads; ++i) {
        SCOPED_TRACE(i);
        const ClockInfo& block = engine->GetState(i)->clockBlock;
        EXPECT_FLOAT_EQ(block.defaultMultiplier, expected->defaultMultiplier);
        EXPECT_FLOAT_EQ(block.maxMultiplier, expected->defaultMultiplier);
        EXPECT_FLOAT_EQ(block.minMultiplier, expected->minMultiplier);
        EXPECT_FLOAT_EQ(block.busClock, expected->blockBusMhz);
        EXPECT_FLOAT_EQ(block.frequency, expected->blockMhz);
    }
    EXPECT_NEAR(engine->GetEngineBusClock(), expected->apicBusMhz, expected->apicBusMhz * kBusClockTolerance);

    for (int i = 0; i < expected->threads; ++i) {
        SCOPED_TRACE(i);
        const ClockInfo clock = engine->GetClockInfo(i);
        if (expected->multiplier > 0.0f) {
            EXPECT_FLOAT_EQ(clock.multiplier, expected->multiplier);
        } else {
            // Measured against the processor clock: whole or half steps.
            EXPECT_GT(clock.multiplier, 0.0f);
            EXPECT_FLOAT_EQ(std::fmod(clock.multiplier * 2.0f, 1.0f), 0.0f);
        }
        if (expected->apicBusMhz > 0.0f) {
            EXPECT_NEAR(clock.busClock, expected->apicBusMhz, expected->apicBusMhz * kBusClockTolerance);
        } else {
            // No bus clock to measure: derived from the processor clock and the multiplier.
            EXPECT_GT(clock.busClock, 0.0f);
            EXPECT_FLOAT_EQ(engine->GetEngineBusClock(), clock.busClock);
        }
        EXPECT_FLOAT_EQ(clock.frequency, clock.busClock * clock.multiplier);
        if (expected->multiplier > 0.0f && expected->apicBusMhz > 0.0f) {
            EXPECT_NEAR(clock.frequency, expected->apicBusMhz * expected->multiplier,
                        expected->apicBusMhz * expected->multiplier * kBusClockTolerance);
        }
        EXPECT_EQ(clock.linkFactor, expected->linkFactor);
        EXPECT_FLOAT_EQ(clock.linkClock, clock.busClock * static_cast<float>(expected->linkFactor));
    }
}

TEST_F(SimulatedViaMachine, MsrListHoldsTheRegistersTheMachineHas) {
    for (int i = 0; i < expected->threads; ++i) {
        SCOPED_TRACE(i);
        auto list = engine->GetMsrList(i);
        std::vector<uint32_t> msrs;
        for (list->MoveFirst(); list->IsValid(); list->MoveNext()) {
            msrs.push_back(list->Current()->regs.ecx);
        }
        EXPECT_EQ(msrs, expected->msrs);
    }
}

}  // namespace
