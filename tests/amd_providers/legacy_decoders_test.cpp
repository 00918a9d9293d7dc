// The decoders of the pre-Zen AMD registers, each on a table of raw values that shows its
// steps, its ends and its odd codes.
#include "amd/amd_legacy_decoders.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace amd;

// A raw register value and the multiplier expected from it, in thousandths.
struct RatioCase {
    const char* what;
    uint64_t raw;
    int64_t expected;
};

// Family 10h computes (fid × 500 + 8000) >> did. For 0x3F with did 4 that is 39500 / 16 = 2468.75,
// truncated to 2468. Family 11h uses fid × 500 + 4000, so fid 13 gives 10500.
TEST(AmdLegacyDecodersTest, FamilyTenAndElevenCountHalfStepsDividedByPowersOfTwo) {
    const RatioCase k10[] = {
        {"fid 12, did 0: (12 x 500 + 8000) / 1", 12, 14000},
        {"fid 12, did 1 halves it", 12 | (1 << 6), 7000},
        {"fid 0 is 8x", 0, 8000},
        {"fid 16 (Phenom II X6 1090T P0) is 16x", 16, 16000},
        {"did 4 divides by 16, truncating", 0x3F | (4 << 6), 2468},
        {"voltage and current bits do not matter", 12 | (0x7Full << 9) | (0xFFull << 32), 14000},
    };
    for (const auto& c : k10) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K10RatioFromPstate(c.raw));
    }
    const RatioCase k11[] = {
        {"fid 0 is 4x", 0, 4000},
        {"fid 13 (Turion X2 Ultra ZM-80, 2.1 GHz) is 10.5x", 13, 10500},
        {"did 1 halves it", 13 | (1 << 6), 5250},
    };
    for (const auto& c : k11) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K11RatioFromPstate(c.raw));
    }
}

// The fid is in bits 8..4 and the divisor code in bits 3..0. The result is (fid + 16) × 10000
// divided by the divisor in tenths: code 0 is 10, code 1 is 15, code 8 is 160. For example, 0xD0
// gives 290000 / 10 = 29000.
TEST(AmdLegacyDecodersTest, FamilyTwelveDividesByItsDivisorTable) {
    const RatioCase cases[] = {
        {"fid 0, divisor code 0: 160000 / 10", 0x00, 16000},
        {"fid 0, divisor code 1 (1.5): 160000 / 15, truncated", 0x01, 10666},
        {"fid 13, divisor 1 (A8-3850 at 2.9 GHz)", 0xD0, 29000},
        {"divisor code 8 is 16", 0x08, 1000},
        {"codes 9 to 15 count as 1", 0x0F, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K12RatioFromPstate(c.raw));
    }
}

// The PLL's 1.6 GHz gives 16x at divisor 1.0. Divisor 2.5 gives 16000 / 2.5 = 6400, and 16.5 gives
// 969.69, truncated to 969.
TEST(AmdLegacyDecodersTest, FamilyFourteenDividesTheMainPll) {
    const struct {
        const char* what;
        uint64_t pstate, mainPll;
        int64_t expected;
    } cases[] = {
        {"divisor 2.0 of a 1.6 GHz PLL: 8x", 0x10, 0x00, 8000},
        {"divisor 1.0 of a 1.6 GHz PLL (E-350 P0): 16x", 0x00, 0x00, 16000},
        {"quarters count 0.25 each: divisor 2.5", 0x12, 0x00, 6400},
        {"above 14 the quarter bit 0 is cleared: divisor 16.5", 0xF3, 0x00, 969},
        {"PLL fid 2 runs it at 1.8 GHz", 0x10, 0x02, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K14RatioFromPstate(c.pstate, c.mainPll));
    }
}

// Models up to 0Fh of family 15h use 500 × (fid + 16); later models and family 16h use 1000 × (fid
// + 16). Fid 24 on model 2 gives 20000.
TEST(AmdLegacyDecodersTest, FamilyFifteenCountsHalfStepsOnlyOnTheFirstModels) {
    const struct {
        const char* what;
        uint64_t raw;
        unsigned family, model;
        int64_t expected;
    } cases[] = {
        {"model 02h: 500 x (4 + 16)", 4, 0x15, 0x02, 10000},
        {"model 30h: 1000 x (4 + 16)", 4, 0x15, 0x30, 20000},
        {"model 0Fh is the last half-step model", 4, 0x15, 0x0F, 10000},
        {"family 16h model 00h counts whole steps", 4, 0x16, 0x00, 20000},
        {"FX-8350 P0, fid 24", 24, 0x15, 0x02, 20000},
        {"did 1 halves it", 24 | (1 << 6), 0x15, 0x02, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K15RatioFromPstate(c.raw, c.family, c.model));
    }
}

TEST(AmdLegacyDecodersTest, PstateVoltages) {
    EXPECT_EQ(1550000, K10VoltageFromPstate(0));
    EXPECT_EQ(1550000 - 14 * 12500, K10VoltageFromPstate(14 << 9));
    EXPECT_EQ(1550000 - 127 * 12500, K10VoltageFromPstate(0x7Full << 9));
    EXPECT_EQ(1550000 - 20 * 6250, K15VoltageFromPstate(20 << 9));
    EXPECT_EQ(1550000 - (128 + 20) * 6250, K15VoltageFromPstate((20 << 9) | (1 << 20))) << "bit 20 is vid bit 7";
}

// Up to 0x40EFF, 0x0A is 1550000 - 10 × 25000 = 1300000. From revision F, codes from 32 use the
// low range, so 0x22 is 762500 - (34 - 32) × 12500. The K8 fid gives 4000 + 500 × fid, so fid 14
// is 11000.
TEST(AmdLegacyDecodersTest, K8VoltageRangesChangeWithRevisionF) {
    const struct {
        const char* what;
        uint64_t vid, signature;
        int64_t expected;
    } cases[] = {
        {"revision E: 25 mV steps", 0x0A, 0x20FB1, 1300000},
        {"revision E: bit 5 is just part of the code", 0x22, 0x20FB1, 1550000 - 34 * 25000},
        {"the last revision E signature", 0x0A, 0x40EFF, 1300000},
        {"revision F, high range", 0x0A, 0x40F33, 1300000},
        {"revision F, low range below 762.5 mV", 0x22, 0x40F33, 762500 - 2 * 12500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, K8VoltageFromVid(c.vid, c.signature));
    }
    EXPECT_EQ(4000, K8RatioFromFid(0));
    EXPECT_EQ(11000, K8RatioFromFid(14));
}

// The K7 codes are table lookups, not a formula. Vids 15 and 31 read as 0. For the start fid, bit
// 19 adds 16 to the code in bits 27..24, so 4 becomes 20.
TEST(AmdLegacyDecodersTest, K7TablesAndTheirOddCodes) {
    EXPECT_EQ(11000, K7RatioFromFid(0));
    EXPECT_EQ(3000, K7RatioFromFid(16));
    EXPECT_EQ(4000, K7RatioFromFid(18));
    EXPECT_EQ(25000, K7RatioFromStartFid(16)) << "start-up codes 16 and 18 are the high multipliers";
    EXPECT_EQ(26000, K7RatioFromStartFid(18));
    EXPECT_EQ(13000, K7RatioFromStartFid(20));
    EXPECT_EQ(24000, K7RatioFromFid(31));
    EXPECT_EQ(20u, K7StartFidIndex((uint64_t{1} << 19) | (uint64_t{4} << 24)));
    EXPECT_EQ(15u, K7StartFidIndex(uint64_t{0xF} << 24));

    EXPECT_EQ(2000000, K7VoltageFromVid(0));
    EXPECT_EQ(1300000, K7VoltageFromVid(14));
    EXPECT_EQ(0, K7VoltageFromVid(15)) << "off";
    EXPECT_EQ(1275000, K7VoltageFromVid(16));
    EXPECT_EQ(925000, K7VoltageFromVid(30));
    EXPECT_EQ(0, K7VoltageFromVid(31)) << "off";
}

TEST(AmdLegacyDecodersTest, K6CodesAndTheirAlternativeTable) {
    EXPECT_EQ(4500, K6RatioFromCode(0, false));
    EXPECT_EQ(2500, K6RatioFromCode(4, false));
    EXPECT_EQ(2000, K6RatioFromCode(4, true)) << "the only code the tables differ in";
    EXPECT_EQ(3500, K6RatioFromCode(7, true));
}

// The second argument matches family numbers 10h, 15h and 12h. For 15h and 12h, the result equals
// bits 4..2 (0x1C gives 7, 0x08 gives 2). Family 10h gives 1 for 0x1C and 0 for 0x18, whose bits
// 4..2 are 6 but bit 2 is clear.
TEST(AmdLegacyDecodersTest, BoostStatesFamilyTenHasOneAtMost) {
    EXPECT_EQ(1u, BoostStatesFromControl(0x1C, 0x10));
    EXPECT_EQ(0u, BoostStatesFromControl(0x18, 0x10));
    EXPECT_EQ(7u, BoostStatesFromControl(0x1C, 0x15));
    EXPECT_EQ(2u, BoostStatesFromControl(0x08, 0x12));
}

TEST(AmdLegacyDecodersTest, PowerRatings) {
    // Phenom II X6: six cores (cmp 1 plus bit 15), one node, 14.1 A at 1.475 V.
    const uint64_t sixCores = (1u << 15) | (1u << 12);
    const uint64_t pstate0 = (uint64_t{1} << 40) | (uint64_t{141} << 32);
    // 14.1 A × 1.475 V × 6 = 124.785 W. Bit 29 doubles it for two nodes.
    EXPECT_EQ(124785, K10TdpMilliwatts(sixCores, 6 << 8, pstate0));
    EXPECT_EQ(249570, K10TdpMilliwatts(sixCores | (1u << 29), 6 << 8, pstate0)) << "two nodes";
    // Two cores, 12.0 A at the P0 voltage of 1.2 V (vid 28).
    EXPECT_EQ(28800, K11TdpMilliwatts(1u << 12, (uint64_t{1} << 40) | (uint64_t{120} << 32) | (28 << 9)));
    // 125 W: 250 units of half a watt (fraction 0x8000 = high ten bits 0x200).
    EXPECT_EQ(125000, K15TdpMilliwatts(250, 0x200));
    // A zero fraction yields 0 W, not the 125 W the same 250 units give with 0x200.
    EXPECT_EQ(0, K15TdpMilliwatts(250, 0));
}

}  // namespace
