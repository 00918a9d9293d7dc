// The VIA conversion tables: multipliers, bus clocks, temperatures, voltages and platform
// flags from their register fields.
#include "engine/via_clock_rules.h"
#include "engine/via_thermal.h"

#include <gtest/gtest.h>

namespace {

using namespace ardentis::via;

// powerOnConfig eax with a multiplier code (bit 4 of the code in bit 27) and a bus code.
constexpr uint32_t PowerOnConfig(unsigned code, unsigned bus) {
    // Packs the low four bits of code into bits 25:22 and bit 4 of code into bit 27; bus is
    // shifted to bit 18 unmasked, so it must fit its field. For example, code 25 (0b11001) gives 9
    // << 22 plus bit 27.
    return ((code & 0xF) << 22) | ((code & 0x10) ? 1u << 27 : 0u) | (bus << 18);
}

// Each case carries a behaviour text that is printed when its expectation fails, so a failing row
// can be found without an index.
TEST(ViaClockRules, C3MultiplierTableWithTheNehemiahChanges) {
    struct Case {
        const char* behaviour;
        uint32_t signature;
        unsigned code;
        float multiplier;
    } cases[] = {
        {"Samuel code 0", 0x660, 0, 5.0f},
        {"Samuel 2 half multiplier", 0x670, 13, 7.5f},
        {"Ezra-T highest of the low half", 0x680, 12, 12.0f},
        {"code with bit 27 set", 0x670, 25, 15.0f},
        {"a code without a multiplier", 0x680, 16, 0.0f},
        {"Nehemiah keeps unchanged codes", 0x690, 13, 7.5f},
        {"Nehemiah code 1 is 16", 0x690, 1, 16.0f},
        {"Nehemiah code 2 has none", 0x690, 2, 0.0f},
        {"Nehemiah code 16 is 9", 0x690, 16, 9.0f},
        {"Nehemiah code 28 is 12", 0x690, 28, 12.0f},
        {"Samuel code 28 has none", 0x660, 28, 0.0f},
        {"not a C3", 0x6A0, 13, 0.0f},
    };
    for (const Case& c : cases) {
        // Bus code 0 leaves only the multiplier fields set; the signature picks the table, and a
        // signature outside the C3 range yields 0.
        EXPECT_FLOAT_EQ(C3Multiplier(c.signature, PowerOnConfig(c.code, 0)), c.multiplier) << c.behaviour;
    }
}

TEST(ViaClockRules, WinChipMultiplierIsARatioOfTwoCodes) {
    EXPECT_FLOAT_EQ(WinChipMultiplier(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(WinChipMultiplier(4u << 23, 0), 3.0f);         // 6 / 2
    EXPECT_FLOAT_EQ(WinChipMultiplier(5u << 23, 2), 1.75f);        // 7 / 4
    // The low bits 0x3 of the first argument do not change the result; code 15 over 7 gives 17 /
    // 5.
    EXPECT_FLOAT_EQ(WinChipMultiplier((15u << 23) | 0x3, 0x7), 17.0f / 5.0f);  // other bits ignored
}

TEST(ViaClockRules, BusClockCodes) {
    const float c3[] = {100.0f, 133.34f, 200.0f, 166.67f};
    for (unsigned code = 0; code < 4; ++code) {
        // With multiplier code 0, only the bus code bits from bit 18 up are set; EXPECT_FLOAT_EQ
        // needs the table's exact rounding, such as 133.34 rather than 133.33.
        EXPECT_FLOAT_EQ(C3BusClockMhz(PowerOnConfig(0, code)), c3[code]) << code;
    }
    const float nano[] = {266.67f, 133.34f, 200.0f, 166.67f, 333.34f, 100.0f, 400.0f, 0.0f};
    for (unsigned code = 0; code < 8; ++code) {
        // OR-ing 0xF0 sets every bit above the low three, so the results show that only bits 2:0
        // choose the clock, and code 7 names none.
        EXPECT_FLOAT_EQ(NanoBusClockMhz(code | 0xF0), nano[code]) << code;
    }
}

TEST(ViaThermal, C7PowerStateTemperatureRoundsUpWithBit7) {
    // 0x2D = 45 sits in bits 15:8; bit 7 rounds up to 46, while 0x7F without bit 7 stays at 45.
    EXPECT_EQ(CelsiusFromC7PowerState(0x2D80), 46u);
    EXPECT_EQ(CelsiusFromC7PowerState(0x2D00), 45u);
    EXPECT_EQ(CelsiusFromC7PowerState(0x2D7F), 45u);
    // Only the low byte counts here: 0x31 = 49, and the high 0xFF byte is dropped.
    EXPECT_EQ(CelsiusFromTemperatureRegister(0xFF000031), 49u);
}

TEST(ViaThermal, AcpiValuesAreSigned16Bits) {
    // 0xFFF6 read as a signed 16-bit value is -10.
    AcpiTemperature acpi{true, 0xFFF6, 90};
    EXPECT_EQ(AcpiCelsius(acpi), -10);
    EXPECT_EQ(AcpiLimitCelsius(acpi), 90);
}

TEST(ViaThermal, Voltages) {
    struct Case {
        const char* behaviour;
        // A function pointer lets one table cover all three voltage conversions.
        float (*rule)(uint32_t);
        uint32_t vid;
        float volts;
    } cases[] = {
        {"Nano 12.5 mV steps above 7", NanoVoltsFromVid, 0x5F, 1.1f},
        {"Nano multiplier bits ignored", NanoVoltsFromVid, 0x105F, 1.1f},
        {"Nano VID 7 names no voltage", NanoVoltsFromVid, 7, 0.0f},
        {"Nano register above 7 with VID below 7", NanoVoltsFromVid, 0x0A05, 0.0f},
        {"Nano bit 7 alone", NanoVoltsFromVid, 0x80, 0.0f},
        {"C7 0.7 V + 16 mV steps", C7VoltsFromVid, 0x13, 1.004f},
        {"C7 VID bits 5:0 only", C7VoltsFromVid, 0xD3, 1.004f},
        {"C7 VID 0", C7VoltsFromVid, 0, 0.7f},
        {"full-pass default voltage uses 8 bits", DefaultVoltsFromPerfStatusHi, 0x04000F13, 1.004f},
        {"full-pass default voltage of VID 0x67", DefaultVoltsFromPerfStatusHi, 0x67, 2.348f},
    };
    for (const Case& c : cases) {
        // A tolerance is used because steps such as 0.7 + 0.016 x 19 = 1.004 are not exact in
        // float.
        EXPECT_NEAR(c.rule(c.vid), c.volts, 1e-5) << c.behaviour;
    }
}

TEST(ViaThermal, PlatformFlagsAreTheXorOfTwoFields) {
    EXPECT_EQ(PlatformFlagsModel10(0x00150000), 0);  // 01 ^ 01
    EXPECT_EQ(PlatformFlagsModel10(0x00040000), 1);  // 01 ^ 00
    EXPECT_EQ(PlatformFlagsModel10(0x00080000), 2);  // 10 ^ 00
    EXPECT_EQ(PlatformFlagsModel10(0x00180000), 3);  // 10 ^ 01
    // Bits 19:18 = 11 and 21:20 = 00 give 3.
    EXPECT_EQ(PlatformFlagsModel10(0x000C0000), 3);
    EXPECT_EQ(PlatformFlagsModel13(0x0000000C), 3);  // 11 ^ 00
    EXPECT_EQ(PlatformFlagsModel13(0x0000003C), 0);  // 11 ^ 11
    // Model 13 reads bits 3:2 and 5:4: 0x24 has 01 and 10, so 3.
    EXPECT_EQ(PlatformFlagsModel13(0x00000024), 3);  // 01 ^ 10
}

}  // namespace
