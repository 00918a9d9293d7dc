// The MSR table of a logical processor and the sections that close the report.
#include "diagnostics/dump_amd.h"
#include "diagnostics/dump_sections.h"
#include "tests/dump/dump_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(MsrTable, OneRowPerRegisterWithHighAndLowHalves) {
    DumpCapture capture;
    // Each 64-bit value splits into edx, its high 32 bits, and eax, its low 32 bits:
    // 0x00000012F0000001 gives edx 0x00000012 and eax 0xF0000001.
    ardentis::WriteMsrTable(capture.out, {{0x17, 0x0004000000000000}, {0xE7, 0x00000012F0000001},
                                          {0x1A2, 0x0000000000640A00}});
    EXPECT_EQ(capture.Text(),
              "\nMSR address\t\tedx\t\teax\n"
              "0x00000017\t\t0x00040000\t0x00000000\n"
              "0x000000E7\t\t0x00000012\t0xF0000001\n"
              "0x000001A2\t\t0x00000000\t0x00640A00\n");
}

TEST(MsrTable, NoCachedRegistersNoTable) {
    DumpCapture capture;
    // An empty list writes nothing, not even the header line.
    ardentis::WriteMsrTable(capture.out, {});
    EXPECT_EQ(capture.Text(), "");
}

TEST(AmdSections, WithoutAmdPackagesOnlyTheSmnTitleAndOneNewline) {
    DumpCapture capture;
    // The SMN title and its rule are written even when there is no package.
    ardentis::WriteAmdSections(capture.out, {});
    EXPECT_EQ(capture.Text(), "\nSMN Register dump:\n---------------------------------------------------\n");
}

TEST(AmdSections, SmnBlockRowsCarryTheirSmnAddress) {
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    DumpCapture capture;
    // The heading shows 0x14501022 as vendor 0x1022 (its low half) and device 0x1450 (its high
    // half). 20 bytes give one full row at the base address and a 4-byte row at base + 0x10, with
    // no newline after it.
    ardentis::WriteSmnBlock(capture.out, 0x14501022, 0x00059800, data, sizeof data);
    EXPECT_EQ(capture.Text(),
              "\n\nSMN on PCI 0x1022:0x1450\n"
              "\n\t\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F"
              "\n0x00059800\tA0  A1  A2  A3  A4  A5  A6  A7  A8  A9  AA  AB  AC  AD  AE  AF  "
              "\n0x00059810\tB0  B1  B2  B3  ");
}

TEST(AmdSections, MailboxSectionListsEveryPackageOnlyWhenThereAreRecords) {
    DumpCapture none;
    // When no package has a record, nothing is written.
    ardentis::WriteMailboxSection(none.out, {{0, {}}, {1, {}}});
    EXPECT_EQ(none.Text(), "");

    DumpCapture capture;
    // Once any package has records, every package gets a heading, including package 1, which has
    // none.
    ardentis::WriteMailboxSection(capture.out, {{0, {"RSMU 0x02: 0x00000001", "MP1 0x01: 0x00000001"}}, {1, {}}});
    EXPECT_EQ(capture.Text(),
              "\nMailbox dump:\n---------------------------------------------------"
              "\n\nMailbox on Package 0\n"
              "\nRSMU 0x02: 0x00000001"
              "\nMP1 0x01: 0x00000001"
              "\n\nMailbox on Package 1\n");
}

TEST(AmdSections, PmTablesFollowANewlinePerPackage) {
    DumpCapture capture;
    ardentis::WritePmTables(capture.out, {{"table 0\n", "table 1\n"}, {}});
    // The second package has no tables, yet it still adds the final newline.
    EXPECT_EQ(capture.Text(), "\n\ntable 0\ntable 1\n\n");
}

}  // namespace
