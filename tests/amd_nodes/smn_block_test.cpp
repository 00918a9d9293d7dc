// A cached SMN block: its copy, the dword reads at its end and what a failed read leaves.
#include "amd/smn_block.h"
#include "amd_node_fixture.h"
#include "scripted_amd_kernel.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBase = 0x59800;

// Every block in these tests sits at kBase behind the root complex of an AmdNode built from 0x20,
// with 0x60 and 0x64 as index and data registers; the first test checks that all three reach the
// kernel.
SmnBlock Block(uint32_t size) { return SmnBlock(kBase, size, AmdNode(0x20).rootComplex, 0x60, 0x64); }

TEST(SmnBlockTest, RefreshCopiesTheRangeThroughTheRootComplex) {
    ScriptedAmdKernel kernel;
    kernel.smn[kBase] = 0x11223344;
    kernel.smn[kBase + 12] = 0xCAFEF00D;
    SmnBlock block = Block(16);
    // One Refresh is one range read of the whole block, so the kernel logs a single 16-byte
    // access.
    ASSERT_TRUE(block.Refresh(&kernel));
    EXPECT_EQ(0x11223344u, block.GetDword(0));
    EXPECT_EQ(0xCAFEF00Du, block.GetDword(12));
    EXPECT_EQ(0x00112233u, block.GetDword(1)) << "unaligned: bytes 1..4, little-endian";
    ASSERT_EQ(1u, kernel.smnReads.size());
    EXPECT_EQ(0x20u, kernel.smnReads[0].bus);
    EXPECT_EQ(16u, kernel.smnReads[0].size);
    EXPECT_EQ(0x60u, kernel.smnReads[0].indexRegister);
    EXPECT_EQ(0x64u, kernel.smnReads[0].dataRegister);
}

TEST(SmnBlockTest, DwordsAtTheEndOfTheBlock) {
    ScriptedAmdKernel kernel;
    kernel.smn[kBase + 812] = 0xA1B2C3D4;
    SmnBlock block = Block(816);
    ASSERT_TRUE(block.Refresh(&kernel));
    // The last full dword starts at size - 4, so 816 - 4 = 812; offsets after it return only the
    // bytes left, with zeros above them.
    EXPECT_EQ(812u, block.GetLastOffset());
    EXPECT_EQ(0xA1B2C3D4u, block.GetDword(812));
    EXPECT_EQ(0x00A1B2C3u, block.GetDword(813)) << "three bytes left";
    EXPECT_EQ(0x0000A1B2u, block.GetDword(814)) << "size - 2: the last two bytes";
    EXPECT_EQ(0x000000A1u, block.GetDword(815));
    EXPECT_EQ(0xFFFFFFFFu, block.GetDword(816)) << "at size";
    // The largest offset reads as outside the block instead of wrapping back into it.
    EXPECT_EQ(0xFFFFFFFFu, block.GetDword(0xFFFFFFFF));
}

TEST(SmnBlockTest, ReadDwordUpdatesTheCopyUpToTheLastOffset) {
    ScriptedAmdKernel kernel;
    SmnBlock block = Block(96);
    kernel.smn[kBase + 92] = 0x12345678;
    uint32_t value = 0;
    ASSERT_TRUE(block.ReadDword(&kernel, 92, value));
    EXPECT_EQ(0x12345678u, value);
    EXPECT_EQ(0x12345678u, block.GetDword(92));
    EXPECT_EQ(kBase + 92, kernel.smnReads.back().address);

    // The access count lets the next checks show that a refused offset reaches no kernel read.
    const size_t reads = kernel.smnReads.size();
    EXPECT_FALSE(block.ReadDword(&kernel, 93, value)) << "past the last dword";
    EXPECT_FALSE(block.ReadDword(&kernel, 96, value));
    EXPECT_EQ(reads, kernel.smnReads.size()) << "nothing is read past the block";

    kernel.failingSmn.insert(kBase + 8);
    // A failed single read leaves the caller's value as it was, so 7 stays 7.
    value = 7;
    EXPECT_FALSE(block.ReadDword(&kernel, 8, value));
    EXPECT_EQ(7u, value);
}

TEST(SmnBlockTest, AFailedReadKeepsTheCopy) {
    ScriptedAmdKernel kernel;
    // The scripted kernel writes 0xAA into up to 28 bytes of the buffer before failing, yet every
    // offset reads zero, so none of those bytes reach the copy.
    kernel.failingRanges.insert(kBase);
    kernel.smn[kBase] = 0x55555555;
    SmnBlock block = Block(816);
    EXPECT_FALSE(block.Refresh(&kernel));
    for (uint32_t offset = 0; offset < 816; offset += 4) {
        ASSERT_EQ(0u, block.GetDword(offset)) << "offset " << offset;
    }

    kernel.failingRanges.clear();
    ASSERT_TRUE(block.Refresh(&kernel));
    kernel.failingRanges.insert(kBase);
    EXPECT_FALSE(block.Refresh(&kernel));
    EXPECT_EQ(0x55555555u, block.GetDword(0)) << "the earlier copy stays";
}

TEST(SmnBlockTest, BlocksBelowOneDwordStayInsideTheirBytes) {
    ScriptedAmdKernel kernel;
    kernel.smn[kBase] = 0xDDCCBBAA;
    SmnBlock block = Block(2);
    EXPECT_EQ(0u, block.GetLastOffset());
    ASSERT_TRUE(block.Refresh(&kernel));
    EXPECT_EQ(0xBBAAu, block.GetDword(0));
    uint32_t value = 0;
    ASSERT_TRUE(block.ReadDword(&kernel, 0, value));
    // ReadDword returns the full SMN dword, but the copy stays two bytes wide and GetDword(0) is
    // still 0xBBAA.
    EXPECT_EQ(0xDDCCBBAAu, value);
    EXPECT_EQ(0xBBAAu, block.GetDword(0));
    EXPECT_EQ(0xFFFFFFFFu, block.GetDword(2));

    // With size 0, Refresh succeeds, GetDword gives all ones, and ReadDword refuses even offset 0.
    SmnBlock none = Block(0);
    EXPECT_TRUE(none.Refresh(&kernel));
    EXPECT_EQ(0xFFFFFFFFu, none.GetDword(0));
    EXPECT_FALSE(none.ReadDword(&kernel, 0, value));
}

}  // namespace
