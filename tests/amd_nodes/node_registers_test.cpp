// The register side of a node: the blocks read at set-up, cached reads, registered registers
// refreshed by Update, and the Carrizo node's own block.
#include "amd/amd_carrizo_apu_node.h"
#include "amd/amd_cpu_node_factory.h"
#include "amd_node_fixture.h"
#include "scripted_amd_kernel.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeRegistersTest, BlocksAreReadOnceThroughTheRootComplex) {
    ScriptedAmdKernel kernel;
    kernel.smn[0x59800] = 0x12345678;
    kernel.smn[0x5D000 + 0x2B4] = 95;
    // Set-up reads each block through the root complex of AmdNode(0x40).
    const auto node = CreateAmdCpuNode(AmdIdentification(0xA20F10, 0), AmdNode(0x40), &kernel);
    ASSERT_TRUE(node->Initialize());
    uint32_t value = 0;
    ASSERT_TRUE(node->ReadCachedSmn(0x59800, 0, value));
    EXPECT_EQ(0x12345678u, value);
    // The limit descriptor's tjMaxRegister is an offset into the 0x5D000 block; on this part it is
    // 0x2B4, where 95 was scripted.
    ASSERT_TRUE(node->ReadCachedSmn(0x5D000, node->GetLimitDescriptor().tjMaxRegister, value));
    EXPECT_EQ(95u, value);
    // Lookup needs a block's exact base: 0x59804 lies inside the 0x59800 block yet finds nothing.
    EXPECT_FALSE(node->ReadCachedSmn(0x59804, 0, value)) << "blocks are found by their base only";

    std::vector<uint32_t> sizes;
    for (const SmnBlock* block : node->GetSmnBlocks()) {
        sizes.push_back(block->GetSize());
        // Every block goes through index register 0x60 and data register 0x64 of the root complex,
        // which has bus 0x40 and the id AmdNode gives it.
        EXPECT_EQ(0x60u, block->GetIndexRegister());
        EXPECT_EQ(0x64u, block->GetDataRegister());
        EXPECT_EQ(0x40u, block->GetDevice().bus);
        EXPECT_EQ(0x14801022u, block->GetDevice().value);
    }
    // The sizes follow GetSmnBlocks order: 0x59800, 0x5A000, 0x5D000.
    EXPECT_EQ((std::vector<uint32_t>{816, 96, 4516}), sizes);

    const size_t reads = kernel.smnReads.size();
    const size_t messages = kernel.sent.size();
    // A second Initialize returns true with no SMN read and no message.
    EXPECT_TRUE(node->Initialize());
    EXPECT_EQ(reads, kernel.smnReads.size()) << "a second Initialize reads nothing";
    EXPECT_EQ(messages, kernel.sent.size());
}

TEST(NodeRegistersTest, AFailedBlockReadKeepsZerosAndStillAnswers) {
    ScriptedAmdKernel kernel;
    // The whole 0x5D000 block read fails, so its scripted word never reaches the cache.
    kernel.failingRanges.insert(0x5D000);
    kernel.smn[0x5D000] = 0x11111111;
    const auto node = CreateAmdCpuNode(AmdIdentification(0x870F10, 2), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    for (uint32_t offset : {0u, 4u, 0x2B4u}) {
        uint32_t value = 0xDEAD;
        // The failed block still answers every offset with zero; presetting 0xDEAD shows the value
        // really is written.
        ASSERT_TRUE(node->ReadCachedSmn(0x5D000, offset, value));
        EXPECT_EQ(0u, value) << "offset " << offset;
    }
}

TEST(NodeRegistersTest, UpdateRefreshesRegisteredRegisters) {
    ScriptedAmdKernel kernel;
    kernel.smn[0x59800] = 0x100;
    kernel.smn[0x59954] = 0x200;
    const auto node = CreateAmdCpuNode(AmdIdentification(0xA20F10, 0), AmdNode(0x20), &kernel);
    ASSERT_TRUE(node->Initialize());
    // Update re-reads only registered registers; a base with no block is refused.
    EXPECT_TRUE(node->RegisterSmnRegister(0x59800, 0));
    EXPECT_FALSE(node->RegisterSmnRegister(0x12340000, 0)) << "no block there";

    kernel.smn[0x59800] = 0x101;
    kernel.smn[0x59954] = 0x201;
    kernel.smnReads.clear();
    node->Update(&kernel);
    uint32_t value = 0;
    node->ReadCachedSmn(0x59800, 0, value);
    EXPECT_EQ(0x101u, value);
    node->ReadCachedSmn(0x59800, 0x154, value);
    // 0x59954 is offset 0x154 of the 0x59800 block. It was never registered, so it keeps 0x200.
    EXPECT_EQ(0x200u, value) << "registers nobody registered stay as read at set-up";
    // Update made exactly one SMN read, at the registered address, on the node's root bus 0x20.
    ASSERT_EQ(1u, kernel.smnReads.size());
    EXPECT_EQ(0x59800u, kernel.smnReads[0].address);
    EXPECT_EQ(0x20u, kernel.smnReads[0].bus);

    // A later Update through another access path reads through that one; a failed read keeps
    // the value.
    ScriptedAmdKernel other;
    other.smn[0x59800] = 0x102;
    node->Update(&other);
    node->ReadCachedSmn(0x59800, 0, value);
    EXPECT_EQ(0x102u, value);
    // A failed read keeps the last value, 0x102.
    other.failingSmn.insert(0x59800);
    node->Update(&other);
    node->ReadCachedSmn(0x59800, 0, value);
    EXPECT_EQ(0x102u, value);
}

TEST(NodeRegistersTest, CarrizoKeepsItsThermalBlock) {
    ScriptedAmdKernel kernel;
    kernel.smn[0xD8200CA4] = 0x3A800000;
    kernel.smn[0xD8200CE4] = 0x5;
    // 0x660F01 is family 0x15, model 0x60, which gets the Carrizo class.
    const auto node = CreateAmdCpuNode(AmdIdentification(0x660F01, 1), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    const auto blocks = node->GetSmnBlocks();
    // Carrizo has only its block at 0xD8200C00: 256 bytes, read through index/data registers
    // 0xB8/0xBC. It has no CCD, no message and no boost register.
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(0xD8200C00u, blocks[0]->GetBase());
    EXPECT_EQ(256u, blocks[0]->GetSize());
    EXPECT_EQ(0xB8u, blocks[0]->GetIndexRegister());
    EXPECT_EQ(0xBCu, blocks[0]->GetDataRegister());
    EXPECT_TRUE(node->GetCcds().empty());
    EXPECT_TRUE(node->GetMailboxData().empty());
    EXPECT_TRUE(kernel.sent.empty());
    EXPECT_EQ(0u, node->GetLimitDescriptor().boostRegister);

    kernel.smn[0xD8200CA4] = 0x3B000000;
    kernel.smn[0xD8200CE4] = 0x6;
    kernel.smn[0xD8200C00] = 0x77;
    kernel.smnReads.clear();
    // Update re-reads only the two registers at offsets 0xA4 and 0xE4, both through 0xB8/0xBC.
    node->Update(&kernel);
    ASSERT_EQ(2u, kernel.smnReads.size());
    for (const auto& access : kernel.smnReads) {
        EXPECT_EQ(0xB8u, access.indexRegister);
        EXPECT_EQ(0xBCu, access.dataRegister);
    }
    uint32_t value = 0;
    node->ReadCachedSmn(0xD8200C00, 0xA4, value);
    EXPECT_EQ(0x3B000000u, value);
    node->ReadCachedSmn(0xD8200C00, 0xE4, value);
    EXPECT_EQ(0x6u, value);
    node->ReadCachedSmn(0xD8200C00, 0, value);
    // Offset 0 isn't refreshed, so the 0x77 written before Update never shows.
    EXPECT_EQ(0u, value);
}

}  // namespace
