// Storing tables as the driver hands them over, and their dump text.
#include "amd/pm_table_info.h"
#include "amd_pm/pm_table_bytes.h"
#include "model/info_field_type.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PmTableInfo, StartsEmptyWithTheUnsupportedLayout) {
    // A fresh table has no data, version 0 and empty dump text, and its layout is the unsupported
    // one whose power offset reads as -1 through PmTableOffset.
    PmTableInfo table(0x80, 1);
    EXPECT_EQ(table.GetName(), "AMD PM Table");
    EXPECT_EQ(table.GetType(), &InfoFieldType::Miscellaneous);
    EXPECT_EQ(table.GetBus(), 0x80u);
    EXPECT_EQ(table.GetIndex(), 1u);
    EXPECT_EQ(table.GetVersion(), 0u);
    EXPECT_EQ(table.GetLength(), 0u);
    EXPECT_EQ(table.GetData(), nullptr);
    EXPECT_EQ(PmTableOffset(table.GetLayout().powerOffset), -1);
    EXPECT_EQ(table.ToString(), "");
    EXPECT_TRUE(table.IsValid());
}

TEST(PmTableInfo, AReplyOfOnlyTheHeaderLeavesTheTableEmpty) {
    PmTableBytes bytes(0x380805, Entries(4, {{0, 1.0f}}));
    // Replies of 0, 4 or 8 bytes carry at most the 8-byte {size, version} header, so nothing is
    // stored, not even the version.
    for (uint32_t size : {0u, 4u, 8u}) {
        PmTableInfo table(0, 0);
        table.Store(bytes.Buffer(size));
        EXPECT_EQ(table.GetLength(), 0u) << size;
        EXPECT_EQ(table.GetVersion(), 0u) << size;
        EXPECT_EQ(table.ToString(), "") << size;
    }
    PmTableInfo table(0, 0);
    // A default buffer also stores nothing.
    table.Store(PmTableBuffer{});
    EXPECT_EQ(table.GetLength(), 0u);
}

TEST(PmTableInfo, TheFirstTableFixesTheEntryCount) {
    PmTableInfo table(0, 0);
    // The first Store sets the length to 3 and picks the layout for 0x380805.
    table.Store(PmTableBytes(0x380805, Entries(3, {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}})).Buffer());
    ASSERT_EQ(table.GetLength(), 3u);
    EXPECT_EQ(table.GetVersion(), 0x380805u);
    EXPECT_EQ(table.GetLayout().powerOffset, 0xACu);

    // A longer table refreshes only the first three entries.
    table.Store(PmTableBytes(0x380805, Entries(5, {{0, 4.0f}, {2, 6.0f}, {4, 9.0f}})).Buffer());
    // Entry 1 becomes 0.0 because the longer reply holds 0.0 there; its entries 3 and 4 (9.0) are
    // dropped.
    ASSERT_EQ(table.GetLength(), 3u);
    EXPECT_EQ(table.GetData()[0], 4.0f);
    EXPECT_EQ(table.GetData()[1], 0.0f);
    EXPECT_EQ(table.GetData()[2], 6.0f);

    // A shorter one refreshes what it carries and leaves the rest.
    table.Store(PmTableBytes(0x380805, Entries(1, {{0, 7.0f}})).Buffer());
    EXPECT_EQ(table.GetData()[0], 7.0f);
    EXPECT_EQ(table.GetData()[2], 6.0f);

    // A cut reply takes only its whole entries.
    table.Store(PmTableBytes(0x380805, Entries(3, {{0, 8.0f}, {1, 8.0f}})).Buffer(8 + 6));
    EXPECT_EQ(table.GetData()[0], 8.0f);
    EXPECT_EQ(table.GetData()[1], 0.0f);
}

TEST(PmTableInfo, ANewVersionBringsItsLayout) {
    // Each Store with another version swaps the layout: 0xA9 for 0x380804, 0xAC for 0x380805, the
    // unsupported one for 0x400002.
    PmTableInfo table(0, 0);
    table.Store(PmTableBytes(0x380804, Entries(0x100)).Buffer());
    EXPECT_EQ(table.GetLayout().powerOffset, 0xA9u);
    table.Store(PmTableBytes(0x380805, Entries(0x100)).Buffer());
    EXPECT_EQ(table.GetVersion(), 0x380805u);
    EXPECT_EQ(table.GetLayout().powerOffset, 0xACu);
    table.Store(PmTableBytes(0x400002, Entries(0x100)).Buffer());
    EXPECT_EQ(PmTableOffset(table.GetLayout().powerOffset), -1);
}

TEST(PmTableInfo, DumpTextHasAHeaderAndOneLinePerEntry) {
    PmTableInfo table(0x80, 1);
    // The header gives the bus in decimal, the version in hex and the length in entries. Each line
    // gives the index as four decimal digits, then the byte offset in hex and the float with six
    // decimals: entry 301 is at 301 * 4 = 0x4B4.
    table.Store(PmTableBytes(0x1E0004, Entries(302, {{0, 88.0f}, {1, -0.25f}, {301, 1.5f}})).Buffer());
    const std::string text = table.ToString();
    EXPECT_EQ(text.rfind("AMD PM Table on Bus 128 Index 1 Version 0x1E0004 Length 302\n"
                         "Offset 0000 (0x0000): 88.000000\n"
                         "Offset 0001 (0x0004): -0.250000\n"
                         "Offset 0002 (0x0008): 0.000000\n",
                         0),
              0u);
    EXPECT_NE(text.find("\nOffset 0301 (0x04B4): 1.500000\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // 303 newlines: the header plus 302 entry lines, each ending in one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 303);
}

TEST(PmTableInfo, VersionIsWrittenInUpperCaseWithoutLeadingZeros) {
    PmTableInfo table(0, 0);
    table.Store(PmTableBytes(0x5D0008, Entries(1)).Buffer());
    EXPECT_EQ(table.ToString().substr(0, 56), "AMD PM Table on Bus 0 Index 0 Version 0x5D0008 Length 1\n");
}

}  // namespace
