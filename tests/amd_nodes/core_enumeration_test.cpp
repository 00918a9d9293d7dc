// Core enumeration: the single-CCD rule of the APUs and first Zen parts, Strix Point's bit
// map, and the multi-CCD rule with its CCD masks, CCD numbers from 8 on and read failures.
#include "amd/amd_cpu_node_factory.h"
#include "amd_node_fixture.h"
#include "scripted_amd_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// AmdNode puts node 0 at device 0x18 + 0, so SetPci calls on this device script that node's
// function-1 registers, where the core enable bits are read.
constexpr uint32_t kFunction1Device = 0x18;

// Keeps the ids of every core record in list order, disabled ones included, so the expected lists
// show which records exist, not which cores run.
std::vector<uint32_t> CoreIds(const CcdRecord& ccd) {
    std::vector<uint32_t> ids;
    for (const CoreRecord& core : ccd.cores) {
        ids.push_back(core.id);
    }
    return ids;
}

// Returns the bases in the order GetSmnBlocks gives them. The expected lists below are ascending,
// and GenoaTwelveCcds sorts its list, so the node must keep its blocks sorted by base.
std::vector<uint32_t> BlockBases(const AmdCpuNode& node) {
    std::vector<uint32_t> bases;
    for (const SmnBlock* block : node.GetSmnBlocks()) {
        bases.push_back(block->GetBase());
    }
    return bases;
}

// Builds node 0 on root bus 0 with package type 0, reading through the scripted kernel. A failed
// Initialize is only an EXPECT, so the node is still returned and the caller's checks still run.
std::shared_ptr<AmdCpuNode> Initialized(uint32_t signature, ScriptedAmdKernel& kernel) {
    auto node = CreateAmdCpuNode(AmdIdentification(signature, 0), AmdNode(0), &kernel);
    EXPECT_TRUE(node->Initialize());
    return node;
}

// One single-CCD part: the function-1 offset and value of its core enables, the SMN address and
// value of its fuse register, and the masks and core ids the node must derive from them.
struct SingleCcdCase {
    const char* part;
    uint32_t signature;
    uint32_t enableOffset;  // function 1
    uint32_t enableValue;
    uint32_t fuseAddress;   // SMN
    uint32_t fuseValue;
    uint32_t enabledMask;
    uint32_t notDisabledMask;
    std::vector<uint32_t> cores;
};

// The expected cores are the bits set in both masks. Pinnacle Ridge: fuse 0x88 sets bits 3 and 7,
// so notDisabledMask is 0x77 and cores 3 and 7 drop out. Raven Ridge: 0xF7 & 0xF = 0x7, giving
// cores 0 to 2. Renoir: 0x3 << 11 fuses off cores 0 and 1, leaving 0xFC.
const SingleCcdCase kSingleCcdCases[] = {
    {"Summit Ridge, eight cores", 0x800F11, 0x300, 0xFF, 0x5D25C, 0x00, 0xFF, 0xFF, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"Pinnacle Ridge, two cores fused off per CCX", 0x800F82, 0x300, 0xFF, 0x5D25C, 0x88, 0xFF, 0x77,
     {0, 1, 2, 4, 5, 6}},
    {"Raven Ridge: four bits only", 0x810F10, 0x300, 0xF7, 0x5D254, 0x0, 0x7, 0xF, {0, 1, 2}},
    {"Renoir: fuses from bit 11", 0x860F01, 0x300, 0xFF, 0x5D3E8, 0x3u << 11, 0xFF, 0xFC, {2, 3, 4, 5, 6, 7}},
    {"Rembrandt: fuses from bit 7 at 0x4DC", 0xA40F41, 0x300, 0x7F, 0x5D4DC, 0x1u << 7, 0x7F, 0xFE,
     {1, 2, 3, 4, 5, 6}},
    {"Cezanne: fuses from bit 11 at 0x448", 0xA50F00, 0x300, 0xFF, 0x5D448, 0x80u << 11, 0xFF, 0x7F,
     {0, 1, 2, 3, 4, 5, 6}},
    {"Phoenix: enables at 0x140", 0xA70F52, 0x140, 0x3F, 0x5D528, 0x0, 0x3F, 0xFF, {0, 1, 2, 3, 4, 5}},
    // Bit 2 (core 1) and bit 9 (core 5) fused off; bits 1, 3, 5 and 7 name no core.
    {"Strix Point: bit map", 0xB20F40, 0x140, 0xFFFF, 0x3820AB0, (1u << 7) | (1u << 14), 0xFFFF, 0xFDFB,
     {0, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
};

// Each part gets a fresh kernel. Whatever the fuse layout, the result is one CCD with id, index
// and mask bit 0. Its core records are all enabled and numbered 0, 1, 2, ... in list order, so on
// these parts fused-off or not-enabled cores get no record.
TEST(CoreEnumerationTest, SingleCcdRule) {
    for (const SingleCcdCase& c : kSingleCcdCases) {
        SCOPED_TRACE(c.part);
        ScriptedAmdKernel kernel;
        kernel.SetPci(kFunction1Device, 1, c.enableOffset, c.enableValue);
        kernel.smn[c.fuseAddress] = c.fuseValue;
        const auto node = Initialized(c.signature, kernel);
        ASSERT_EQ(1u, node->GetCcds().size());
        const CcdRecord& ccd = node->GetCcds()[0];
        EXPECT_EQ(0u, ccd.id);
        EXPECT_EQ(0u, ccd.index);
        EXPECT_EQ(c.enabledMask, ccd.enabledMask);
        EXPECT_EQ(c.notDisabledMask, ccd.notDisabledMask);
        EXPECT_EQ(c.cores, CoreIds(ccd));
        for (size_t i = 0; i < ccd.cores.size(); ++i) {
            EXPECT_FALSE(ccd.cores[i].disabled);
            EXPECT_EQ(static_cast<int32_t>(i), ccd.cores[i].position);
        }
        EXPECT_FALSE(ccd.empty);
        EXPECT_FALSE(ccd.allDisabled);
        EXPECT_EQ(1u, node->GetCcdMask());
    }
}

// Nothing is scripted, yet each part keeps its blocks. Besides the shared 0x59800 and 0x5A000,
// Phoenix and Renoir keep 0x5D000 and Phoenix also 0x6F000. Strix Point instead takes 0x3820000,
// the block holding its fuse register 0x3820AB0.
TEST(CoreEnumerationTest, SingleCcdBlocks) {
    ScriptedAmdKernel phoenix;
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000, 0x6F000}), BlockBases(*Initialized(0xA70F52, phoenix)));
    ScriptedAmdKernel strix;
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x3820000}), BlockBases(*Initialized(0xB20F40, strix)));
    ScriptedAmdKernel renoir;
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000}), BlockBases(*Initialized(0x860F01, renoir)));
}

// Either missing read stops the enumeration. When function 1 gives no answer at 0x300, or the fuse
// word at 0x5D3E8 fails, Renoir ends with no CCD and a CCD mask of 0.
TEST(CoreEnumerationTest, SingleCcdReadFailureLeavesNoCcd) {
    ScriptedAmdKernel noEnables;  // function 1 answers nothing
    const auto a = Initialized(0x860F01, noEnables);
    EXPECT_TRUE(a->GetCcds().empty());
    EXPECT_EQ(0u, a->GetCcdMask());

    ScriptedAmdKernel noFuses;
    noFuses.SetPci(kFunction1Device, 1, 0x300, 0xFF);
    noFuses.failingSmn.insert(0x5D3E8);
    const auto b = Initialized(0x860F01, noFuses);
    EXPECT_TRUE(b->GetCcds().empty());
    EXPECT_EQ(3u, b->GetSmnBlocks().size()) << "the node still keeps its blocks";
}

// Matisse: CCD masks in the primary fuse pair 0x5D218/0x5D21C; CCD 0 with cores {0, 1 disabled,
// 2}, CCD 1 with {0, 1}.
void MatisseTwoCcds(ScriptedAmdKernel& kernel) {
    // Bits 22 and 23 of the primary pair mark CCDs 0 and 1 present.
    kernel.smn[0x5D218] = 0x3u << 22;
    // One enable byte per CCD: 0x05 gives CCD 0 cores 0 and 2, and 0x03 gives CCD 1 cores 0 and 1.
    kernel.SetPci(kFunction1Device, 1, 0x300, 0x0305);
    // CCD 0's core fuses sit at its block 0x30081800 plus 0x598. Only bits 0 to 2 are clear, so
    // CCD 0 gets three core records.
    kernel.smn[0x30081800 + 0x598] = 0xFFFFFFF8;
    // CCD 1's block lies CcdOffset(1) = 0x2000000 higher; its two clear bits give two records.
    kernel.smn[0x32081800 + 0x598] = 0xFFFFFFFC;
}

// CCD 0 keeps a record for the not-enabled core 1, marked disabled with position -1, and the next
// enabled core takes position 1. Ids run on over all earlier records: CCD 0 holds three, so CCD
// 1's cores become ids 3 and 4, while positions restart at 0 in each CCD. Each CCD with records
// adds its block at 0x30081800 + CcdOffset(id).
TEST(CoreEnumerationTest, EnabledCoresCountOnOverEarlierCcds) {
    ScriptedAmdKernel kernel;
    MatisseTwoCcds(kernel);
    const auto node = Initialized(0x870F10, kernel);
    ASSERT_EQ(2u, node->GetCcds().size());
    const CcdRecord& first = node->GetCcds()[0];
    EXPECT_EQ(0x5u, first.enabledMask);
    EXPECT_EQ(0x7u, first.notDisabledMask);
    ASSERT_EQ(3u, first.cores.size());
    EXPECT_TRUE(first.cores[1].disabled);
    EXPECT_EQ(-1, first.cores[1].position);
    EXPECT_EQ(1, first.cores[2].position);
    EXPECT_FALSE(first.allDisabled);

    const std::vector<CoreRecord> enabled = node->GetEnabledCores();
    std::vector<uint32_t> ids;
    std::vector<int32_t> positions;
    for (const CoreRecord& core : enabled) {
        EXPECT_FALSE(core.disabled);
        ids.push_back(core.id);
        positions.push_back(core.position);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 4}), ids);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 1}), positions);
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000, 0x30081800, 0x32081800}), BlockBases(*node));
}

// With the second word of the primary pair failing, the node reads the pair at 0x5D228 instead.
// Only bit 22 is set there, so CCD 0 alone remains.
TEST(CoreEnumerationTest, MatisseFallsBackToTheSecondFusePair) {
    ScriptedAmdKernel kernel;
    MatisseTwoCcds(kernel);
    kernel.failingSmn.insert(0x5D21C);
    kernel.smn[0x5D228] = 0x1u << 22;  // only CCD 0
    const auto node = Initialized(0x870F10, kernel);
    ASSERT_EQ(1u, node->GetCcds().size());
    EXPECT_EQ(0u, node->GetCcds()[0].id);
}

// Rome (model group 30h) reads the second pair only: CCDs 0-4 and 6 present, CCD 2 disabled.
TEST(CoreEnumerationTest, CcdNumbersWithGaps) {
    // 0x5F << 22 in the second pair marks CCDs 0 to 4 and 6, and dropping disabled CCD 2 leaves
    // mask 0x5B. Enable bytes are indexed by CCD number, disabled CCD 2 included. At 0x300 the
    // fourth byte, 0x0F, gives CCD 3 four cores; at 0x304 the bytes 0xFF, 0x00, 0xFF cover CCDs 4,
    // 5 and 6. Unscripted fuses leave eight records per CCD, and CCD 6 gets seven.
    ScriptedAmdKernel kernel;
    kernel.smn[0x5D218] = 0xFFu << 22;  // not this pair on Rome
    kernel.smn[0x5D228] = 0x5Fu << 22;
    kernel.smn[0x5D22C] = 0x1;  // disabled bit 2 = fuse bit 32
    kernel.SetPci(kFunction1Device, 1, 0x300, 0x0FFFFFFF);  // CCD 3: cores 0-3
    kernel.SetPci(kFunction1Device, 1, 0x304, 0x00FF00FF);  // CCDs 4 and 6
    kernel.smn[0x30081800 + 6 * 0x2000000 + 0x598] = 0x80;  // CCD 6: core 7 fused off
    const auto node = Initialized(0x830F10, kernel);
    EXPECT_EQ(0x5Bu, node->GetCcdMask());
    std::vector<uint32_t> ids;
    for (const CcdRecord& ccd : node->GetCcds()) {
        // index counts 0, 1, 2, ... over the listed CCDs, while id keeps the gaps.
        EXPECT_EQ(ids.size(), ccd.index);
        ids.push_back(ccd.id);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3, 4, 6}), ids);
    const CcdRecord& ccd3 = node->GetCcds()[2];
    EXPECT_EQ(0x0Fu, ccd3.enabledMask);
    EXPECT_EQ(8u, ccd3.cores.size()) << "disabled cores keep their records";
    EXPECT_TRUE(ccd3.cores[4].disabled);
    EXPECT_EQ(7u, node->GetCcds()[4].cores.size());
    EXPECT_EQ(8u + 8u + 8u + 8u + 7u, [&] {
        uint32_t records = 0;
        for (const CcdRecord& ccd : node->GetCcds()) records += static_cast<uint32_t>(ccd.cores.size());
        return records;
    }());
    const std::vector<CoreRecord> enabled = node->GetEnabledCores();
    ASSERT_EQ(8u + 8u + 4u + 8u + 7u, enabled.size());
    // Ids count records, not enabled cores. CCDs 0 and 1 hold 16 records, so CCD 3's first enabled
    // core is id 16 at enabled[16]. CCD 3 adds only four enabled cores but eight records, so CCD 4
    // begins at enabled[20] with id 24.
    EXPECT_EQ(16u, enabled[16].id) << "CCD 3 starts after 16 core records";
    EXPECT_EQ(24u, enabled[20].id) << "CCD 4 starts after 24 core records";
    EXPECT_EQ(32u, enabled[28].id);
    // Disabled CCD 2 has no block; the bases are 0x30081800 + n * 0x2000000 for n = 0, 1, 3, 4 and
    // 6.
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000, 0x30081800, 0x32081800, 0x36081800, 0x38081800,
                                     0x3C081800}),
              BlockBases(*node));
}

// Genoa: twelve CCDs, present in bits 33:22 of the pair at 0x5D3B8, disabled in bits 13:2 of
// 0x5D3BC; CCDs 8 and up live at a second window.
TEST(CoreEnumerationTest, GenoaTwelveCcds) {
    // 0x3FF << 22 sets bits 22 to 31 of the first word, which are CCDs 0 to 9. Bits 0 and 1 of the
    // second word are pair bits 32 and 33, CCDs 10 and 11. The disabled field, bits 13:2, stays 0.
    ScriptedAmdKernel kernel;
    kernel.smn[0x5D3B8] = 0x3FFu << 22;
    kernel.smn[0x5D3BC] = 0x3;
    // Each register holds four enable bytes: 0x140 covers CCDs 0 to 3, 0x144 CCDs 4 to 7, and
    // 0x148 CCDs 8 to 11.
    kernel.SetPci(kFunction1Device, 1, 0x140, 0xFFFFFFFF);
    kernel.SetPci(kFunction1Device, 1, 0x144, 0xFFFFFFFF);
    kernel.SetPci(kFunction1Device, 1, 0x148, 0x0F0000FF);  // CCD 8 all, CCD 11 four cores
    const auto node = Initialized(0xA10F11, kernel);
    EXPECT_EQ(0xFFFu, node->GetCcdMask());
    ASSERT_EQ(12u, node->GetCcds().size());
    // CCD 9's enable byte is 0, so all its records are disabled. It still has records, so empty
    // stays false.
    EXPECT_TRUE(node->GetCcds()[9].allDisabled) << "CCD 9 enables no core";
    EXPECT_FALSE(node->GetCcds()[9].empty);
    EXPECT_EQ(0x0Fu, node->GetCcds()[11].enabledMask);

    std::vector<uint32_t> expected = {0x59800, 0x5A000, 0x5D000, 0x73000};
    // CcdOffset(8) is 0x1A000000, so CCD 8's block lands at 0x4A081800 rather than 0x40081800,
    // where the plain stride would put it.
    for (uint32_t n = 0; n < 8; ++n) expected.push_back(0x30081800 + n * 0x2000000);
    for (uint32_t n = 8; n < 12; ++n) expected.push_back(0x4A081800 + (n - 8) * 0x2000000);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, BlockBases(*node));

    bool readCcd11Fuses = false;
    // This generation's core fuses sit at 0x4D0 in each CCD block. CCD 11's read must hit the
    // second window, 0x4A081800 + 3 * 0x2000000 + 0x4D0, as a 4-byte access.
    for (const auto& access : kernel.smnReads) {
        readCcd11Fuses |= access.address == 0x4A081800 + 3 * 0x2000000 + 0x4D0 && access.size == 4;
    }
    EXPECT_TRUE(readCcd11Fuses);
}

TEST(CoreEnumerationTest, GenoaDisabledCcds) {
    ScriptedAmdKernel kernel;
    kernel.smn[0x5D3B8] = 0x3FFu << 22;
    // 0x821 in bits 13:2 sets bits 0, 5 and 11. 0xFFF without them is 0x7DE, which leaves nine
    // CCDs even though no enables are scripted.
    kernel.smn[0x5D3BC] = 0x3 | (0x821u << 2);  // CCDs 0, 5 and 11 disabled
    const auto node = Initialized(0xA10F11, kernel);
    EXPECT_EQ(0x7DEu, node->GetCcdMask());
    EXPECT_EQ(9u, node->GetCcds().size());
}

// The fuse word goes to 0x5D3BC alone. ccdBase and coreFuseOffset place CCD 0's core fuse
// register.
struct TwoCcdCase {
    const char* part;
    uint32_t signature;
    uint32_t fuses;  // SMN 0x5D3BC
    uint32_t ccdBase;
    uint32_t coreFuseOffset;
    std::vector<uint32_t> ccds;
};

// In these cases bits 22 and 23 of 0x5D3BC mark both CCDs present. 2u << 24 sets bit 25, which
// leaves CCD 1 out. Granite Ridge uses a different CCD base and fuse offset from Raphael.
const TwoCcdCase kTwoCcdCases[] = {
    {"Raphael, both CCDs", 0xA60F12, 3u << 22, 0x30081800, 0x4D0, {0, 1}},
    {"Raphael, CCD 1 disabled", 0xA60F12, (3u << 22) | (2u << 24), 0x30081800, 0x4D0, {0}},
    {"Granite Ridge, both CCDs", 0xB40F40, 3u << 22, 0x304A0000, 0x3DC, {0, 1}},
};

TEST(CoreEnumerationTest, TwoCcdDesktops) {
    for (const TwoCcdCase& c : kTwoCcdCases) {
        SCOPED_TRACE(c.part);
        ScriptedAmdKernel kernel;
        kernel.smn[0x5D3BC] = c.fuses;
        kernel.SetPci(kFunction1Device, 1, 0x140, 0xFFFF);
        // Fuse 0xC0 removes cores 6 and 7 of CCD 0, leaving six records.
        kernel.smn[c.ccdBase + c.coreFuseOffset] = 0xC0;  // CCD 0: cores 6 and 7 fused off
        const auto node = Initialized(c.signature, kernel);
        std::vector<uint32_t> ids;
        std::vector<uint32_t> expectedBases = {0x59800, 0x5A000, 0x5D000, 0x73000};
        for (const CcdRecord& ccd : node->GetCcds()) {
            ids.push_back(ccd.id);
            // Each listed CCD's expected block is ccdBase + CcdOffset(id), for example 0x324A0000
            // for Granite Ridge CCD 1.
            expectedBases.push_back(c.ccdBase + AmdCpuNode::CcdOffset(ccd.id));
        }
        EXPECT_EQ(c.ccds, ids);
        EXPECT_EQ(6u, node->GetCcds()[0].cores.size());
        std::sort(expectedBases.begin(), expectedBases.end());
        EXPECT_EQ(expectedBases, BlockBases(*node));
    }
}

// AmdIdentification turns 0xAA0F01 into family 0x19, model 0xA0. Even with CCD bits scripted the
// node lists no CCD, yet it keeps 0x73000 beside the shared three blocks.
TEST(CoreEnumerationTest, ModelGroupsWithoutACcdLayout) {
    ScriptedAmdKernel bergamo;
    bergamo.smn[0x5D3BC] = 3u << 22;
    const auto node = Initialized(0xAA0F01, bergamo);
    EXPECT_TRUE(node->GetCcds().empty());
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000, 0x73000}), BlockBases(*node));
}

// CCDs 0, 1 and 2 are present with eight enabled cores each. CCD 1's fuse read fails, so CCD 1 and
// the later CCD get no core records. They stay listed but are empty and allDisabled.
TEST(CoreEnumerationTest, AFailedCoreReadEndsTheEnumeration) {
    ScriptedAmdKernel kernel;
    kernel.smn[0x5D218] = 0x7u << 22;  // Vermeer-style primary pair: CCDs 0, 1 and 2
    kernel.SetPci(kFunction1Device, 1, 0x300, 0xFFFFFF);
    kernel.failingSmn.insert(0x32081800 + 0x598);
    const auto node = Initialized(0xA20F10, kernel);
    ASSERT_EQ(3u, node->GetCcds().size());
    EXPECT_EQ(8u, node->GetCcds()[0].cores.size());
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(node->GetCcds()[i].empty);
        EXPECT_TRUE(node->GetCcds()[i].allDisabled);
    }
    EXPECT_EQ(8u, node->GetEnabledCores().size());
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000, 0x30081800}), BlockBases(*node))
        << "only CCDs with core records get a block";
}

TEST(CoreEnumerationTest, NoCcdMasksNoCcds) {
    ScriptedAmdKernel kernel;
    // Both pairs fail, so no CCD mask can be read. The brace assignment replaces the whole failing
    // set.
    kernel.failingSmn = {0x5D218, 0x5D228};
    const auto node = Initialized(0xA20F10, kernel);
    EXPECT_TRUE(node->GetCcds().empty());
    EXPECT_EQ(0u, node->GetCcdMask());
}

}  // namespace
