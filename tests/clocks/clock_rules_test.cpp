// The Intel clock rules per processor generation: multipliers, current multiplier, bus clock,
// rated frequency, time-stamp and crystal clocks, and the link fields.
#include "engine/intel_clock_rules.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace ardentis::intel;

// Fills only the two identifying fields and leaves every other reading as ClockReadings
// default-constructs it. Cases pass the model key with stepping zero (0x10670) as familyModel and
// a concrete signature with its stepping (0x10676) as signatureRaw.
ClockReadings Model(uint32_t familyModel, uint32_t signatureRaw) {
    ClockReadings r;
    r.familyModel = familyModel;
    r.signatureRaw = signatureRaw;
    return r;
}

// Takes the readings by value, lets the lambda change that copy and returns it, so each table row
// can be built as one constant expression from a fresh Model().
template <typename Change>
ClockReadings With(ClockReadings r, Change change) {
    change(r);
    return r;
}

// One row per rule: behaviour is streamed into every failing expectation so the report names the
// row, and expected lists the four multipliers in the declaration order of Multipliers.
struct MultiplierCase {
    const char* behaviour;
    ClockReadings in;
    Multipliers expected;
};

// Worked example, Sandy Bridge row: byte 0x22 of platformInfoLo matches the expected 34, byte 0x10
// of platformInfoHi the minimum 16, and the low byte 0x27 of turboRatioLimitLo the one-core turbo
// 39; without turboConsistent the same byte gives turbo 0. In the Penryn row 0x49 is 0x40 (the
// half bit) plus 9, giving 9.5, while Merom's 0x4B yields 11.
const MultiplierCase kMultiplierCases[] = {
    {"Knights Landing: platform info, turbo from the second field of the turbo limits",
     With(Model(0x50670, 0x50671), [](auto& r) { r.platformInfoLo = 0x1500; r.platformInfoHi = 0x0A00; r.turboRatioLimitLo = 0x1817; }),
     {21, 10, 21, 24}},
    {"Penryn: platform id 0x49 is 9.5, EIST gives the lowest multiplier 6",
     With(Model(0x10670, 0x10676), [](auto& r) { r.platformIdLo = 0x4900; r.eist = true; }), {9.5f, 6, 9.5f, 0}},
    {"Penryn without EIST: the lowest multiplier from perfStatus, its half bit counts",
     With(Model(0x10670, 0x10676), [](auto& r) { r.platformIdLo = 0x0900; r.perfStatusHi = 0x46000000; }), {9, 6.5f, 9, 0}},
    {"Merom: the half bit is not a half", With(Model(0x6F0, 0x6FB), [](auto& r) { r.platformIdLo = 0x4B00; r.eist = true; }),
     {11, 6, 11, 0}},
    {"Yonah: the highest multiplier from perfStatus, the lowest 6",
     With(Model(0x6E0, 0x6E8), [](auto& r) { r.perfStatusHi = 0x06000C00; }), {12, 6, 12, 0}},
    {"Pentium M: both from perfStatus", With(Model(0x6D0, 0x6D8), [](auto& r) { r.perfStatusHi = 0x06000E00; }), {14, 6, 14, 0}},
    {"early NetBurst: the power-on ratio key 3 is 19", With(Model(0xF00, 0xF07), [](auto& r) { r.powerOnConfigLo = 0x0300; }),
     {0, 0, 19, 0}},
    {"early NetBurst: the power-on ratio key 13 is 13", With(Model(0xF10, 0xF12), [](auto& r) { r.powerOnConfigLo = 0x0D00; }),
     {0, 0, 13, 0}},
    {"Northwood: both ratio fields give the range", With(Model(0xF20, 0xF27), [](auto& r) { r.busFrequencyIdLo = 0x0E00020E; }),
     {14, 12, 14, 0}},
    {"NetBurst: the ratio 60 stands for the start ratio",
     With(Model(0xF40, 0xF41), [](auto& r) { r.busFrequencyIdLo = 0x1100023C; }), {60, 58, 17, 0}},
    {"NetBurst without ratio fields: the start ratio", With(Model(0xF40, 0xF43), [](auto& r) { r.busFrequencyIdLo = 0x11000000; }),
     {0, 0, 17, 0}},
    {"NetBurst with one ratio field: that one", With(Model(0xF60, 0xF65), [](auto& r) { r.busFrequencyIdLo = 0x00000F00; }),
     {0, 0, 15, 0}},
    {"Pentium III: the power-on ratio key", With(Model(0x680, 0x686), [](auto& r) { r.powerOnConfigLo = 0x25u << 22; }),
     {0, 0, 11.5f, 0}},
    {"Sandy Bridge: platform info, one-core turbo when turbo is consistent",
     With(Model(0x206A0, 0x206A7),
          [](auto& r) { r.platformInfoLo = 0x30012200; r.platformInfoHi = 0x1000; r.turboRatioLimitLo = 0x25262727; r.turboConsistent = true; }),
     {34, 16, 34, 39}},
    {"Sandy Bridge with turbo disabled: no turbo multiplier",
     With(Model(0x206A0, 0x206A7), [](auto& r) { r.platformInfoLo = 0x2200; r.turboRatioLimitLo = 0x27; }), {34, 0, 34, 0}},
    {"a Pentium has no multiplier register", Model(0x520, 0x52C), {0, 0, 0, 0}},
};

// EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; each of the four
// fields is compared on its own.
TEST(IntelMultipliers, FollowTheGenerationRules) {
    for (const MultiplierCase& c : kMultiplierCases) {
        const Multipliers m = MultipliersOf(c.in);
        EXPECT_FLOAT_EQ(m.maxMultiplier, c.expected.maxMultiplier) << c.behaviour;
        EXPECT_FLOAT_EQ(m.minMultiplier, c.expected.minMultiplier) << c.behaviour;
        EXPECT_FLOAT_EQ(m.defaultMultiplier, c.expected.defaultMultiplier) << c.behaviour;
        EXPECT_FLOAT_EQ(m.turboMultiplier, c.expected.turboMultiplier) << c.behaviour;
    }
}

struct ValueCase {
    const char* behaviour;
    ClockReadings in;
    float expected;
};

// Traces: Nehalem takes 0x1A from 0x0C1A, giving 26; Penryn 0x4A1E has half bit 0x40 plus 0x0A,
// giving 10.5; Sandy Bridge 0x2F00 keeps all of 0x2F, giving 47. The Pentium III rows place the
// ratio key at bit 22 of powerOnConfigLo, and the same key 0x25 gives 11.5, 3.5 or 0 depending on
// model and mobile.
const ValueCase kCurrentMultiplierCases[] = {
    {"Nehalem: perfStatus bits 7:0", With(Model(0x106A0, 0x106A5), [](auto& r) { r.perfStatusLo = 0x0C1A; }), 26},
    {"Penryn: a half ratio", With(Model(0x10670, 0x10676), [](auto& r) { r.perfStatusLo = 0x4A1E; }), 10.5f},
    {"Merom: bits 15:8", With(Model(0x6F0, 0x6FB), [](auto& r) { r.perfStatusLo = 0x0B27; }), 11},
    {"Merom: bits 7:0 when bits 15:8 are zero", With(Model(0x6F0, 0x6FB), [](auto& r) { r.perfStatusLo = 0x0009; }), 9},
    {"Sandy Bridge and later keep ratios above 31", With(Model(0x906E0, 0x906E9), [](auto& r) { r.perfStatusLo = 0x2F00; }), 47},
    {"NetBurst with EIST: perfStatus bits 12:8", With(Model(0xF40, 0xF43), [](auto& r) { r.eist = true; r.perfStatusLo = 0x1100; }), 17},
    {"NetBurst from 0xF20: the start ratio", With(Model(0xF20, 0xF27), [](auto& r) { r.busFrequencyIdLo = 0x0E000000; }), 14},
    {"a mobile Pentium III: the mobile key table", With(Model(0x680, 0x686), [](auto& r) { r.mobile = true; r.powerOnConfigLo = 0x2Bu << 22; }), 10},
    {"a Tualatin: the model-B key table", With(Model(0x6B0, 0x6B1), [](auto& r) { r.powerOnConfigLo = 0x25u << 22; }), 3.5f},
    {"an early Pentium II: only four key bits", With(Model(0x650, 0x652), [](auto& r) { r.powerOnConfigLo = 0x2Cu << 22; }), 2},
    {"a mobile key outside the table is 0", With(Model(0x680, 0x686), [](auto& r) { r.mobile = true; r.powerOnConfigLo = 0x25u << 22; }), 0},
    {"a Pentium has none", With(Model(0x520, 0x52C), [](auto& r) { r.perfStatusLo = 0x1100; }), 0},
};

// Each row is checked against its single expected multiplier and named by its behaviour on
// failure.
TEST(IntelCurrentMultiplier, FollowsTheGenerationRules) {
    for (const ValueCase& c : kCurrentMultiplierCases) {
        EXPECT_FLOAT_EQ(CurrentMultiplierOf(c.in), c.expected) << c.behaviour;
    }
}

// brand and defaultMultiplier are BusClockOf's extra inputs; the test always passes 42 as the
// current bus clock, so rows expecting 42 show it is returned unchanged.
struct BusCase {
    const char* behaviour;
    ClockReadings in;
    const char* brand;
    float defaultMultiplier;
    float expected;
};

// Brand rows divide the brand frequency by the default multiplier and snap it: 2000 / 12 = 166.67,
// and 1000 / 7.5 = 133.33 is expected as 133.34. A zero multiplier or a brand without a frequency
// leaves the passed 42.
const BusCase kBusCases[] = {
    {"CPUID leaf 0x16 first", With(Model(0x906E0, 0x906E9), [](auto& r) { r.cpuid16Ecx = 100; }), "", 36, 100},
    {"Core 2 FSB code 4 is 333.34", With(Model(0x10670, 0x1067A), [](auto& r) { r.fsbFrequencyLo = 4; }), "", 9, 333.34f},
    {"Core 2 FSB code 7 is 0", With(Model(0x6F0, 0x6F6), [](auto& r) { r.fsbFrequencyLo = 0xF; }), "", 9, 0},
    {"Yonah FSB code 1 is 133.34", With(Model(0x6E0, 0x6E8), [](auto& r) { r.fsbFrequencyLo = 1; }), "", 12, 133.34f},
    {"NetBurst model 1 is always 100", With(Model(0xF10, 0xF12), [](auto& r) { r.busFrequencyIdLo = 0x40000; }), "", 16, 100},
    {"NetBurst model 2 key 1 is 133.34", With(Model(0xF20, 0xF27), [](auto& r) { r.busFrequencyIdLo = 0x10000; }), "", 16, 133.34f},
    {"NetBurst model 4 key 0 is 266.67", Model(0xF40, 0xF41), "", 14, 266.67f},
    {"NetBurst key 5 is unknown", With(Model(0xF40, 0xF41), [](auto& r) { r.busFrequencyIdLo = 0x50000; }), "", 14, 0},
    {"Pentium III key 1 is 133.34", With(Model(0x680, 0x686), [](auto& r) { r.powerOnConfigLo = 1u << 18; }), "", 8, 133.34f},
    {"an early Pentium Pro has no bus key", With(Model(0x610, 0x617), [](auto& r) { r.powerOnConfigLo = 1u << 18; }), "", 3, 0},
    {"Diamondville code 3 reads 167.67", With(Model(0x106C0, 0x106C2), [](auto& r) { r.fsbFrequencyLo = 3; }), "", 12, 167.67f},
    {"Bay Trail code 3 is 116.67", With(Model(0x30670, 0x30678), [](auto& r) { r.fsbFrequencyLo = 3; }), "", 20, 116.67f},
    {"Airmont code 8 is 87.5", With(Model(0x406C0, 0x406C3), [](auto& r) { r.fsbFrequencyLo = 8; }), "", 20, 87.5f},
    {"another Atom is 100", Model(0x50670, 0x50671), "", 13, 100},
    {"Nehalem is 133.34", Model(0x106A0, 0x106A5), "", 20, 133.34f},
    {"Sandy Bridge is 100", Model(0x206A0, 0x206A7), "", 34, 100},
    {"the brand's 2.00GHz with multiplier 12 is 166.67", Model(0x580, 0x58C), "AMD-K6 2.00GHz", 12, 166.67f},
    {"the brand's 1000MHz with multiplier 7.5 is 133.34", Model(0x540, 0x543), "Celeron(R) 1000MHz", 7.5f, 133.34f},
    {"without a default multiplier the bus clock stays", Model(0x520, 0x52C), "Celeron(R) 1000MHz", 0, 42},
    {"without a frequency in the brand the bus clock stays", Model(0x520, 0x52C), "Pentium", 2, 42},
};

TEST(IntelBusClock, FollowsTheGenerationRules) {
    for (const BusCase& c : kBusCases) {
        EXPECT_FLOAT_EQ(BusClockOf(c.in, c.brand, c.defaultMultiplier, 42.0f), c.expected) << c.behaviour;
    }
}

// Only a number directly before the unit counts, scaled to MHz ("1.5GHz" is 1500); a bare unit, a
// null pointer or text without a unit all give 0.
TEST(IntelBusClock, BrandFrequencyStaysInsideTheText) {
    EXPECT_FLOAT_EQ(BrandFrequencyMhz("Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz"), 3000.0f);
    EXPECT_FLOAT_EQ(BrandFrequencyMhz("1.5GHz"), 1500.0f);
    EXPECT_FLOAT_EQ(BrandFrequencyMhz("GHz"), 0.0f);
    EXPECT_FLOAT_EQ(BrandFrequencyMhz(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(BrandFrequencyMhz("no frequency"), 0.0f);
}

// Pairs of measured and snapped MHz: each measurement moves to a standard clock, and low values
// such as 63 and 10 both end at 60, while 64 goes up to 66.67.
TEST(IntelBusClock, SnapsToTheStandardBusClocks) {
    const std::pair<float, float> cases[] = {{420, 400},    {330, 333.34f}, {270, 266.67f}, {195, 200}, {166.7f, 166.67f},
                                             {131, 133.34f}, {99.5f, 100},   {64, 66.67f},   {63, 60},   {10, 60}};
    for (const auto& [mhz, snapped] : cases) {
        EXPECT_FLOAT_EQ(SnapBusClockMhz(mhz), snapped) << mhz;
    }
}

// Leaf 0x16's EAX wins when set. Otherwise the product is used: 9 × 333.34 is expected as a whole
// 3000 rather than 3000.06, and a zero multiplier or zero bus clock gives 0.
TEST(IntelRatedFrequency, FromLeaf16ElseBusTimesDefaultMultiplier) {
    EXPECT_FLOAT_EQ(RatedFrequencyOf(With(Model(0x906E0, 0x906E9), [](auto& r) { r.cpuid16Eax = 3600; }), 36, 100), 3600);
    EXPECT_FLOAT_EQ(RatedFrequencyOf(Model(0x10670, 0x1067A), 9, 333.34f), 3000);
    EXPECT_FLOAT_EQ(RatedFrequencyOf(Model(0x10670, 0x1067A), 0, 333.34f), 0);
    EXPECT_FLOAT_EQ(RatedFrequencyOf(Model(0x10670, 0x1067A), 9, 0), 0);
}

// tscRatio and crystalMhz are the two expected outputs of TscClocksOf for one set of readings.
struct CrystalCase {
    const char* behaviour;
    ClockReadings in;
    float tscRatio;
    float crystalMhz;
};

// The signature is the model key with stepping 1; eax and ebx are the ratio's denominator and
// numerator and ecx is the crystal in Hz, as the cases use them.
ClockReadings Leaf15(uint32_t familyModel, uint32_t eax, uint32_t ebx, uint32_t ecx) {
    ClockReadings r = Model(familyModel, familyModel | 1);
    r.cpuid15Eax = eax;
    r.cpuid15Ebx = ebx;
    r.cpuid15Ecx = ecx;
    return r;
}

// Traces: 188 / 2 = 94 with 19200000 Hz read as 19.2 MHz. Without a crystal in ECX, 318 / 2 = 159
// and 3800 / 159 ≈ 23.9 is expected as 24. Models without ECX fall back to a per-model crystal or
// 0, and an EAX of 0 zeroes both outputs even when ECX names a crystal.
const CrystalCase kCrystalCases[] = {
    {"the crystal in leaf 0x15", Leaf15(0x90670, 2, 188, 19200000), 94, 19.2f},
    {"the crystal from the base frequency", With(Leaf15(0xA0650, 2, 318, 0), [](auto& r) { r.cpuid16Eax = 3800; }), 159, 24},
    {"a Kaby Lake crystal of 24 MHz", Leaf15(0x906E0, 2, 300, 0), 150, 24},
    {"a Skylake server with platform id 2: 24 MHz",
     With(Leaf15(0x50650, 2, 200, 0), [](auto& r) { r.platformId = 2; }), 100, 24},
    {"a Skylake server otherwise: 25 MHz", Leaf15(0x50650, 2, 200, 0), 100, 25},
    {"Denverton: 25 MHz", Leaf15(0x506F0, 1, 88, 0), 88, 25},
    {"Goldmont: 19.2 MHz", Leaf15(0x506C0, 1, 88, 0), 88, 19.2f},
    {"an unknown processor without crystal", Leaf15(0x306A0, 1, 88, 0), 88, 0},
    {"no ratio without leaf 0x15", Leaf15(0x906E0, 0, 300, 24000000), 0, 0},
};

TEST(IntelTscClocks, RatioAndCrystal) {
    for (const CrystalCase& c : kCrystalCases) {
        const TscClocks clocks = TscClocksOf(c.in);
        EXPECT_FLOAT_EQ(clocks.tscRatio, c.tscRatio) << c.behaviour;
        EXPECT_FLOAT_EQ(clocks.crystalClock, c.crystalMhz) << c.behaviour;
    }
}

// linkType, linkFactor and linkClock are what AdjustLinkFields should leave in the record for that
// model.
struct LinkCase {
    const char* behaviour;
    uint32_t familyModel;
    uint8_t linkType;
    uint32_t linkFactor;
    float linkClock;
};

const LinkCase kLinkCases[] = {
    {"Penryn: a quad-pumped front-side bus", 0x10670, 0, 4, 400},
    {"Bloomfield: QPI at the uncore ratio", 0x106A0, 2, 20, 2000},
    {"Lynnfield: on-chip QPI at the uncore ratio", 0x106E0, 4, 20, 2000},
    {"Sandy Bridge: DMI, link values untouched", 0x206A0, 3, 7, 7},
    {"Pentium III: the bus itself", 0x680, 0, 1, 100},
    {"an unlisted current processor: untouched", 0x90670, 9, 7, 7},
};

// The record starts with the sentinels 9, 7 and 7 and a bus of 100, so rows expecting 9/7/7 prove
// the fields were left alone. 20 is the ratio the QPI rows multiply by the bus: 20 × 100 = 2000,
// while the quad-pumped bus gives 4 × 100 = 400.
TEST(IntelLinkFields, FollowTheModelTable) {
    for (const LinkCase& c : kLinkCases) {
        ClockInfo info;
        info.busClock = 100;
        info.linkType = 9;
        info.linkFactor = 7;
        info.linkClock = 7;
        AdjustLinkFields(c.familyModel, 20, &info);
        EXPECT_EQ(info.linkType, c.linkType) << c.behaviour;
        EXPECT_EQ(info.linkFactor, c.linkFactor) << c.behaviour;
        EXPECT_FLOAT_EQ(info.linkClock, c.linkClock) << c.behaviour;
    }
}

}  // namespace
