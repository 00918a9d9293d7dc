// The Zen register decoders: P-state multipliers and VID, the Tctl dword, the Tdie offsets of
// the brands and the CCD register plan by family and model.
#include "amd/amd_zen_ratio.h"
#include "amd/amd_zen_temp_plan.h"
#include "amd/amd_zen_temp_sensors.h"

#include <gtest/gtest.h>

namespace {

// Each row is a P-state value, a family and the expected multiplier in thousandths, with its
// reason printed on failure. For the P-state value 0x0A88, FID 0x88 = 136 × 0.25 gives 34, and the
// DID in bits 13:8 is 10, so 34 × 8 / 10 = 27.2, which is 27200. Family 1Ah instead takes bits
// 11:0 in steps of 0.05, so 0x3E8 = 1000 gives 50000 and 16 gives 800.
TEST(ZenDecoders, RatioOfAPstateValue) {
    const struct {
        uint64_t value;
        uint16_t family;
        int64_t ratio;
        const char* why;
    } rows[] = {
        {0x0888, 0x19, 34000, "FID 0x88 x 0.25, DID 8 divides by one"},
        {0x0A88, 0x19, 27200, "DID 0x0A: 34 x 8 / 10"},
        {0x0788, 0x19, 34000, "DID below 8 does not divide"},
        {0x0090, 0x17, 36000, "DID 0"},
        {0x4000 | 0x08AC, 0x17, 43000, "bits above 13 are not the DID"},
        {0x03E8, 0x1A, 50000, "family 1Ah: 1000 steps of 0.05"},
        {0x000F, 0x1A, 0, "family 1Ah: 15 and below mean nothing"},
        {0x0010, 0x1A, 800, "family 1Ah: 16 is the lowest"},
        {0xF03E8, 0x1A, 50000, "family 1Ah: bits above 11 are not the frequency"},
    };
    for (const auto& row : rows) {
        // The expected value comes first, so a failure names the row's reason next to the decoded
        // value.
        EXPECT_EQ(row.ratio, DecodeZenRatio(row.value, row.family)) << row.why;
    }
}

// The VID sits in bits 21:14, and the voltage in microvolts falls by 6250 per VID step from
// 1550000. VID 0x40 gives 1550000 − 64 × 6250 = 1150000, and VID 0 gives the top value.
TEST(ZenDecoders, VoltageOfTheHardwarePstateStatus) {
    EXPECT_EQ(1150000, DecodeZenVoltage(0x40ull << 14));
    // 0x000C08AC >> 14 leaves 0x30 = 48, so 1550000 − 48 × 6250 = 1250000.
    EXPECT_EQ(1250000, DecodeZenVoltage(0x000C08AC));  // VID 0x30
    EXPECT_EQ(1550000, DecodeZenVoltage(0x3FFF));      // the multiplier bits are not the VID
}

// The reading is in bits 31:21 in eighths of a degree, returned in thousandths. 0x3D180000 >> 21 =
// 488, which is 61 degrees, and a set range bit subtracts 49. The top value 2047 / 8 gives
// 255.875.
TEST(ZenDecoders, TctlInEighthsOfADegreeAndTheLowRange) {
    const struct {
        uint32_t value;
        int64_t thousandths;
    } rows[] = {
        {0x3D180000, 12000},   // 488 / 8 - 49, bit 19 selects the -49 degree range
        {0x3D100000, 61000},   // the same reading without it
        {0x3D110000, 12000},   // bits 17:16 select the range as well
        {0x00000000, 0},
        {0xFFE00000, 255875},  // 2047 eighths
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.thousandths, ZenTctlFromRegister(row.value)) << std::hex << row.value;
    }
}

// Builds an identification with only the vendor, family, model and brand filled, which are the
// fields the offset rows vary.
CpuIdentification Zen(uint16_t family, uint8_t model, const char* brand) {
    CpuIdentification id;
    id.vendor = "AuthenticAMD";
    id.family = family;
    id.model = model;
    id.brand = brand;
    return id;
}

// The offset is in thousandths of a degree and depends on the brand text: 20000 for the X parts,
// 10000 for the 2700X, 27000 for Threadripper and 0 for the plain 1700. Model 0x50 still gets the
// brand offset, but model 0x71 and family 19h get none whatever the brand.
TEST(ZenDecoders, TdieOffsetByBrandOnlyOnTheFirstZenModels) {
    const struct {
        CpuIdentification id;
        int64_t offset;
    } rows[] = {
        {Zen(0x17, 0x01, "AMD Ryzen 7 1800X Eight-Core Processor"), 20000},
        {Zen(0x17, 0x01, "AMD Ryzen 5 1600X Six-Core Processor"), 20000},
        {Zen(0x17, 0x08, "AMD Ryzen 7 2700X Eight-Core Processor"), 10000},
        {Zen(0x17, 0x01, "AMD Ryzen Threadripper 1950X 16-Core Processor"), 27000},
        {Zen(0x17, 0x08, "AMD Ryzen Threadripper 2990WX 32-Core Processor"), 27000},
        {Zen(0x17, 0x01, "AMD Ryzen 7 1700 Eight-Core Processor"), 0},
        {Zen(0x17, 0x50, "AMD Ryzen 7 1800X"), 20000},
        {Zen(0x17, 0x71, "AMD Ryzen 7 1800X"), 0},  // Matisse and later: no offset
        {Zen(0x19, 0x01, "AMD Ryzen 7 1800X"), 0},
    };
    for (const auto& row : rows) {
        // The model is cast to int so that the stream prints a number rather than a character.
        EXPECT_EQ(row.offset, ZenTctlOffset(row.id)) << row.id.brand << " model " << int(row.id.model);
    }
}

// Each row gives the expected register base and slot count. A plan of base 0 and 0 slots is the
// answer for a family and model the lookup does not know, such as family 15h or family 1Ah model
// 0x24.
TEST(ZenDecoders, CcdSensorPlanByFamilyAndModelGroup) {
    const struct {
        uint16_t family;
        uint8_t model;
        uint32_t base;
        uint32_t slots;
    } rows[] = {
        {0x17, 0x01, 0x154, 4}, {0x17, 0x18, 0x154, 4}, {0x18, 0x00, 0x154, 4}, {0x17, 0xA0, 0x300, 8},
        {0x17, 0x71, 0x154, 8}, {0x17, 0x31, 0x154, 8}, {0x19, 0x21, 0x154, 8}, {0x19, 0x50, 0x154, 8},
        {0x19, 0x11, 0x300, 12}, {0x19, 0xA0, 0x300, 12}, {0x19, 0x44, 0x300, 8}, {0x19, 0x61, 0x308, 8},
        {0x19, 0x74, 0x308, 8}, {0x1A, 0x44, 0x308, 2}, {0x1A, 0x70, 0x308, 2}, {0x1A, 0x24, 0, 0},
        {0x1A, 0x20, 0, 0}, {0x19, 0x80, 0, 0}, {0x15, 0x60, 0, 0},
    };
    for (const auto& row : rows) {
        const CcdSensorPlan plan = LookupCcdSensorPlan(row.family, row.model);
        // The hex manipulator stays set on the stream, so the model printed after the family is
        // also in hex.
        EXPECT_EQ(row.base, plan.registerBase) << std::hex << row.family << " " << int(row.model);
        EXPECT_EQ(row.slots, plan.slots) << std::hex << row.family << " " << int(row.model);
    }
}

}  // namespace
