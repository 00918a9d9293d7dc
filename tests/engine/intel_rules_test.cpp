// The Intel engine's rules as pure functions: TjMax, mobile detection, voltage and power
// conversions, model classes and brand-index names.
#include "engine/intel_brand_index.h"
#include "engine/intel_mobile.h"
#include "engine/intel_model.h"
#include "engine/intel_thermal.h"
#include "engine/intel_tjmax.h"

#include <gtest/gtest.h>

namespace {

using namespace ardentis::intel;

// One TjMax expectation: a description used as the failure message, the inputs, and the expected
// degrees.
struct TjMaxCase {
    const char* behaviour;
    TjMaxInputs in;
    int expected;
};

// Every case starts with a digital sensor and a target register reading of 111, a value no model
// row gives. An expected 111 shows the register was used; any other value shows a table row or 0.
TjMaxInputs Dts(uint32_t familyModel, uint32_t signature) {
    TjMaxInputs in;
    in.familyModel = familyModel;
    in.signature = signature;
    in.hasDts = true;
    in.targetTjMax = 111;  // visible whenever the register is used
    return in;
}

// Takes the inputs by value, so each case edits its own copy of the Dts result.
template <typename Change>
TjMaxInputs With(TjMaxInputs in, Change change) {
    change(in);
    return in;
}

// Cedarview, Diamondville, Core 2 and Penryn rows turn on mobile, core count, extConfig bit 30 or,
// for an extreme Penryn, the bus clock, where only 333.34 and 400 MHz have a value. A model in no
// row, or NetBurst even with a sensor, gives 0.
const TjMaxCase kTjMaxCases[] = {
    {"without a digital sensor the ACPI limit", With(Dts(0xF20, 0xF27), [](auto& i) { i.hasDts = false; i.acpiLimit = 70; }), 70},
    {"Nehalem reads the temperature target", Dts(0x106A0, 0x106A5), 111},
    {"Sandy Bridge and later read the temperature target", Dts(0x206A0, 0x206A7), 111},
    {"a current hybrid desktop reads the temperature target", Dts(0x90670, 0x90672), 111},
    {"Bay Trail reads the temperature target", Dts(0x30670, 0x30678), 111},
    {"a desktop Cedarview is 100", Dts(0x30660, 0x30661), 100},
    {"a mobile Cedarview is 90", With(Dts(0x30660, 0x30661), [](auto& i) { i.mobile = true; }), 90},
    {"Diamondville 0x106C2 desktop is 125", Dts(0x106C0, 0x106C2), 125},
    {"Diamondville 0x106C2 mobile is 90", With(Dts(0x106C0, 0x106C2), [](auto& i) { i.mobile = true; }), 90},
    {"Diamondville 0x106CA is 100", Dts(0x106C0, 0x106CA), 100},
    {"Conroe 0x6FB desktop with two cores is 95", With(Dts(0x6F0, 0x6FB), [](auto& i) { i.coresPerPackage = 2; }), 95},
    {"Kentsfield 0x6FB desktop with four cores is 100", With(Dts(0x6F0, 0x6FB), [](auto& i) { i.coresPerPackage = 4; }), 100},
    {"0x6F7 desktop is 85", With(Dts(0x6F0, 0x6F7), [](auto& i) { i.coresPerPackage = 4; }), 85},
    {"a mobile Merom with extConfig bit 30 is 85",
     With(Dts(0x6F0, 0x6FB), [](auto& i) { i.mobile = true; i.extConfigLowTjMax = true; i.coresPerPackage = 2; }), 85},
    {"a mobile Merom without extConfig bit 30 is 100",
     With(Dts(0x6F0, 0x6FB), [](auto& i) { i.mobile = true; i.coresPerPackage = 2; }), 100},
    {"Yonah with extConfig bit 30 is 85", With(Dts(0x6E0, 0x6E8), [](auto& i) { i.extConfigLowTjMax = true; }), 85},
    {"a mobile Penryn with extConfig bit 30 is 90",
     With(Dts(0x10670, 0x10676), [](auto& i) { i.mobile = true; i.extConfigLowTjMax = true; }), 90},
    {"a mobile Penryn without it is 105", With(Dts(0x10670, 0x10676), [](auto& i) { i.mobile = true; }), 105},
    {"a desktop Penryn is 100", Dts(0x10670, 0x1067A), 100},
    {"an extreme Penryn on a 333.34 MHz bus is 95",
     With(Dts(0x10670, 0x10676), [](auto& i) { i.extremeEdition = true; i.busClock = 333.34f; }), 95},
    {"an extreme Penryn on a 400 MHz bus is 85",
     With(Dts(0x10670, 0x10676), [](auto& i) { i.extremeEdition = true; i.busClock = 400.0f; }), 85},
    {"an extreme Penryn on another bus is 0",
     With(Dts(0x10670, 0x10676), [](auto& i) { i.extremeEdition = true; i.busClock = 266.67f; }), 0},
    {"a processor in no row is 0", Dts(0x580, 0x58C), 0},
    {"a digital sensor on NetBurst has no row", Dts(0xF40, 0xF41), 0},
};

TEST(IntelTjMax, FollowsTheModelTable) {
    for (const TjMaxCase& c : kTjMaxCases) {
        EXPECT_EQ(DetermineTjMaxCelsius(c.in), c.expected) << c.behaviour;
    }
}

struct MobileCase {
    uint32_t familyModel;
    uint32_t platformId;
    bool eist;
    bool expected;
};

TEST(IntelMobile, FollowsThePlatformIdRules) {
    // Atoms count as mobile only with SpeedStep, whatever the platform id. Nehalem needs platform
    // id bit 2, Core 2 needs 5 but not 4, and P6 and NetBurst need bit 0 (3 and 5 yes, 4 no).
    // 0x6E0 and 0x580 are mobile regardless, and unlisted models never are, even with bit 2 or
    // SpeedStep.
    const MobileCase cases[] = {
        {0x106C0, 0, true, true},  {0x106C0, 7, false, false},  // Atoms: SpeedStep only when mobile
        {0x106A0, 4, false, true}, {0x106A0, 3, false, false},  // Nehalem: platform id bit 2
        {0x6F0, 5, false, true},   {0x6F0, 4, false, false},    // Core 2: bits 0 and 2
        {0x6E0, 0, false, true},   {0x580, 0, false, true},     // always mobile
        {0x680, 1, false, true},   {0x680, 2, false, false},    // P6: bit 0
        {0xF20, 3, false, true},   {0xF20, 5, false, true},   {0xF20, 4, false, false},
        {0x206A0, 4, false, true}, {0x906A0, 4, true, false},   // unlisted: never
    };
    for (const MobileCase& c : cases) {
        EXPECT_EQ(IsMobileProcessor(c.familyModel, c.platformId, c.eist), c.expected)
            << std::hex << c.familyModel << " platform " << c.platformId << " eist " << c.eist;
    }
}

TEST(IntelConversions, ThermalStatusAndTarget) {
    GPRegInfo therm;
    // The readout is bits 22:16, here 57; bit 31 marks a valid reading and bit 0 the thermal
    // status.
    therm.eax = (1u << 31) | (57u << 16) | 1u;
    EXPECT_EQ(ReadoutBelowTjMax(therm), 57u);
    EXPECT_TRUE(ThermReadingValid(therm));
    EXPECT_TRUE(ThermStatusActive(therm));
    EXPECT_FLOAT_EQ(CelsiusFromReadout(100, 57, 0), 43.0f);
    // The third argument is added to TjMax minus readout: 100 - 57 - 3 = 40.
    EXPECT_FLOAT_EQ(CelsiusFromReadout(100, 57, -3), 40.0f);

    GPRegInfo target;
    // TjMax sits from bit 16 and the offset in bits 15:8; the low byte 0x12 is ignored by both.
    target.eax = (95u << 16) | (5u << 8) | 0x12;
    EXPECT_EQ(TjMaxCelsiusFromTarget(target), 95);
    EXPECT_EQ(ThrottleOffsetFromTarget(target), 5u);

    // The temperature is stored unsigned but read back signed, so 65531 comes out as -5.
    AcpiTemperature acpi{true, static_cast<uint16_t>(-5), 90};
    EXPECT_EQ(AcpiCelsius(acpi), -5);
    EXPECT_EQ(AcpiLimitCelsius(acpi), 90);
}

TEST(IntelConversions, Voltages) {
    GPRegInfo perfStatus;
    perfStatus.edx = 0xABCD2000;  // bits 63:48 are not part of the voltage
    // Only the low 16 bits of edx count, at 0x2000 per volt, so 0x2000 is 1.0 V.
    EXPECT_FLOAT_EQ(VoltsFromPerfStatus(perfStatus), 1.0f);
    EXPECT_NEAR(VoltsFromVid(0x20, VidEncoding::CoreMobile), 1.1125f, 1e-5);
    // CoreMobile keeps only 7 bits, so 0xA0 reads as 0x20.
    EXPECT_NEAR(VoltsFromVid(0xA0, VidEncoding::CoreMobile), 1.1125f, 1e-5);  // 7-bit code
    EXPECT_NEAR(VoltsFromVid(0x3F, VidEncoding::CoreDesktop), 1.6125f, 1e-5);
    // CoreDesktop falls 0.0125 V per code below 0x3F; 0x20 is 31 codes down.
    EXPECT_NEAR(VoltsFromVid(0x20, VidEncoding::CoreDesktop), 1.6125f - 0.0125f * 31, 1e-5);
    // Legacy is 0.7 V plus 0.016 V per code.
    EXPECT_NEAR(VoltsFromVid(0x10, VidEncoding::Legacy), 0.7f + 0.016f * 16, 1e-5);
}

TEST(IntelConversions, PowerLimits) {
    GPRegInfo info;
    info.eax = 0xFFFF8000u | 760;  // bits above 14 are other fields
    GPRegInfo unit;
    unit.eax = 0xA0E03;  // power unit 1/8 W
    // Only bits 14:0 count, 760, divided by 2^3 from the unit's low bits: 95 W.
    EXPECT_EQ(TdpWattsFromPowerInfo(info, unit), 95u);

    GPRegInfo turbo;
    turbo.eax = (880u << 16) | 760u;  // 110 A, 95 W in eighths
    // The same field layout as the turbo machine above: 880/8 = 110 A and 760/8 = 95 W.
    EXPECT_EQ(TdpWattsFromTurboPowerLimit(turbo), 95u);
    EXPECT_EQ(TdcAmpsFromTurboPowerLimit(turbo), 110u);
}

struct ClassCase {
    uint32_t familyModel;
    bool netBurst, p6, pentiumM, core2, nehalem, haswell, atom, oldAtom, perfStatusVoltage, modernCore;
};

TEST(IntelModelClasses, ClassifyTheGenerations) {
    // 0x106D0 falls in no class. 0x30670 is an Atom but not an old one, and still counts as a
    // modern core with perf-status voltage, as does Sandy Bridge. Nehalem has the voltage but is
    // not modern.
    const ClassCase cases[] = {
        //  fm      NB     P6     PM     C2     Nhm    Hsw    Atom   old    PSV    modern
        {0x650, false, true, false, false, false, false, false, false, false, false},
        {0x690, false, false, true, false, false, false, false, false, false, false},
        {0x6D0, false, false, true, false, false, false, false, false, false, false},
        {0x6F0, false, false, false, true, false, false, false, false, false, false},
        {0xF40, true, false, false, false, false, false, false, false, false, false},
        {0x10670, false, false, false, true, false, false, false, false, false, false},
        {0x106A0, false, false, false, false, true, false, false, false, true, false},
        {0x106C0, false, false, false, false, false, false, true, true, false, false},
        {0x106D0, false, false, false, false, false, false, false, false, false, false},
        {0x206A0, false, false, false, false, false, false, false, false, true, true},
        {0x306C0, false, false, false, false, false, true, false, false, true, true},
        {0x30670, false, false, false, false, false, false, true, false, true, true},
        {0x906A0, false, false, false, false, false, false, false, false, true, true},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.familyModel);
        EXPECT_EQ(IsNetBurstModel(c.familyModel), c.netBurst);
        EXPECT_EQ(IsP6Model(c.familyModel), c.p6);
        EXPECT_EQ(IsPentiumMModel(c.familyModel), c.pentiumM);
        EXPECT_EQ(IsCore2Model(c.familyModel), c.core2);
        EXPECT_EQ(IsNehalemModel(c.familyModel), c.nehalem);
        EXPECT_EQ(IsHaswellModel(c.familyModel), c.haswell);
        EXPECT_EQ(IsAtomModel(c.familyModel), c.atom);
        EXPECT_EQ(IsOldAtomModel(c.familyModel), c.oldAtom);
        EXPECT_EQ(HasPerfStatusVoltageModel(c.familyModel), c.perfStatusVoltage);
        EXPECT_EQ(IsModernCoreModel(c.familyModel), c.modernCore);
    }
}

TEST(IntelBrandIndex, NamesWithTheRemappedSignatures) {
    // One brand index names different products by signature: index 3 is Celeron on 0x6B1 but
    // Pentium III Xeon on 0x6B4. Index 14 is Xeon on 0xF13 but Pentium 4-M on 0xF24.
    EXPECT_STREQ(GetBrandIndexName(0x6B1, 3), "Intel Celeron");
    EXPECT_STREQ(GetBrandIndexName(0x6B4, 3), "Intel Pentium III Xeon");
    EXPECT_STREQ(GetBrandIndexName(0xF13, 14), "Intel Xeon");
    EXPECT_STREQ(GetBrandIndexName(0xF24, 14), "Intel Pentium 4-M");
    EXPECT_STREQ(GetBrandIndexName(0xF13, 8), "Intel Pentium 4");
    // Indexes 0, 5 and 24 have no name and give null rather than an empty string.
    EXPECT_EQ(GetBrandIndexName(0x6B1, 0), nullptr);
    EXPECT_EQ(GetBrandIndexName(0x6B1, 5), nullptr);
    EXPECT_EQ(GetBrandIndexName(0x6B1, 24), nullptr);
}

}  // namespace
