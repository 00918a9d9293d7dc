// Cache sizes from CPUID leaf 4 parameters and leaf 2 descriptors.
#include "engine/intel_cache_descriptors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using ardentis::intel::DecodeCacheDescriptors;
using ardentis::intel::DecodeCacheParameters;

// Comet Lake-S i7-10700K: 32 KB data and instruction, 256 KB level 2 (two threads), 16 MB
// level 3 shared by 16 threads.
const std::vector<CpuRegisters> kCometLake = {
    {0x1C004121, 0x01C0003F, 0x0000003F, 0},
    {0x1C004122, 0x01C0003F, 0x0000003F, 0},
    {0x1C004143, 0x00C0003F, 0x000003FF, 0},
    {0x1C03C163, 0x03C0003F, 0x00003FFF, 6},
};

TEST(CacheParameters, EveryLevelLandsInItsEntry) {
    const CacheInfo info = DecodeCacheParameters(kCometLake, 16);
    EXPECT_EQ(info.level1Data.sizeKb, 32u);
    EXPECT_EQ(info.level1Data.ways, 8u);
    EXPECT_EQ(info.level1Data.lineSize, 64u);
    EXPECT_EQ(info.level1Data.threadsSharing, 2u);
    EXPECT_EQ(info.level1Data.coresSharing, 8u);
    EXPECT_EQ(info.level1Instruction.sizeKb, 32u);
    EXPECT_EQ(info.level2.sizeKb, 256u);
    EXPECT_EQ(info.level2.ways, 4u);
    EXPECT_EQ(info.level3.sizeKb, 16384u);
    EXPECT_EQ(info.level3.ways, 16u);
    EXPECT_EQ(info.level3.threadsSharing, 16u);
    EXPECT_EQ(info.level3.coresSharing, 1u);
    EXPECT_EQ(info.level3.fullyAssociative, 0u);
}

TEST(CacheParameters, OddLevelsAndTypesAreSkippedAndALaterLeafWins) {
    const std::vector<CpuRegisters> leaves = {
        {0x00000143, 0x00C0003F, 0x000003FF, 0},  // level 2: 256 KB
        {0x00000243, 0x01C0003F, 0x000003FF, 0},  // level 2 fully associative: 512 KB
        {0x00000084, 0x01C0003F, 0x000003FF, 0},  // level 4: not kept
        {0x00000024, 0x01C0003F, 0x0000003F, 0},  // level 1 of type 4: not kept
        {0x00000023, 0x01C0003F, 0x0000003F, 0},  // level 1 unified: the data entry
    };
    const CacheInfo info = DecodeCacheParameters(leaves, 0);
    EXPECT_EQ(info.level2.sizeKb, 512u);
    EXPECT_EQ(info.level2.fullyAssociative, 1u);
    EXPECT_EQ(info.level2.coresSharing, 1u);  // no thread count: 1
    EXPECT_EQ(info.level3.sizeKb, 0u);
    EXPECT_EQ(info.level1Data.sizeKb, 32u);
    EXPECT_EQ(info.level1Instruction.sizeKb, 0u);
}

struct DescriptorCase {
    const char* processor;
    CpuRegisters leaf2;
    uint32_t l1DataKb, l1InstructionKb, l2Kb, l3Kb;
};

class CacheDescriptors : public testing::TestWithParam<DescriptorCase> {};

TEST_P(CacheDescriptors, GiveTheCacheSizes) {
    const DescriptorCase& c = GetParam();
    const CacheInfo info = DecodeCacheDescriptors(c.leaf2);
    EXPECT_EQ(info.level1Data.sizeKb, c.l1DataKb);
    EXPECT_EQ(info.level1Instruction.sizeKb, c.l1InstructionKb);
    EXPECT_EQ(info.level2.sizeKb, c.l2Kb);
    EXPECT_EQ(info.level3.sizeKb, c.l3Kb);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, CacheDescriptors,
    testing::Values(
        DescriptorCase{"Pentium III Coppermine", {0x03020101, 0, 0, 0x0C040882}, 16, 16, 256, 0},
        DescriptorCase{"Pentium M Dothan", {0x02B3B001, 0x000000F0, 0, 0x2C04307D}, 32, 32, 2048, 0},
        // Trace cache (0x70) has no size in bytes.
        DescriptorCase{"Pentium 4 Northwood", {0x665B5001, 0, 0, 0x007B7040}, 8, 0, 512, 0},
        DescriptorCase{"Pentium 4 Gallatin", {0x665B5001, 0, 0, 0x007B7022}, 8, 0, 512, 512},
        DescriptorCase{"Core 2 Duo E8400", {0x05B0B101, 0x005657F0, 0, 0x2CB4304E}, 32, 32, 6144, 0},
        // The count byte of eax is no descriptor (0x01 would otherwise mean nothing, 0x06
        // would be an 8 KB instruction cache); registers with bit 31 set carry none.
        DescriptorCase{"Count byte", {0x00000006, 0, 0, 0}, 0, 0, 0, 0},
        DescriptorCase{"Invalid registers", {0x80000001, 0x8000007D, 0x8000002C, 0x80000030}, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<DescriptorCase>& info) {
        std::string name = info.param.processor;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
