#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/description_file.h"

namespace {

// The vendor list as text lines: "vvvv name" and "  dddd rr ssssssss name".
std::vector<std::string> Dump(CDynamicList<CVendorDescription>& vendors) {
    std::vector<std::string> lines;
    char line[2048];
    for (vendors.MoveFirst(); vendors.IsValid(); vendors.MoveNext()) {
        DeviceDescriptionRecord* v = vendors.Current()->GetRecord();
        std::snprintf(line, sizeof(line), "%04X %s", v->id, v->text);
        lines.push_back(line);
        CDynamicList<CDeviceDescription>& devices = vendors.Current()->Devices();
        for (devices.MoveFirst(); devices.IsValid(); devices.MoveNext()) {
            DeviceDescriptionRecord* d = devices.Current()->GetRecord();
            std::snprintf(line, sizeof(line), "  %04X %02X %08X %s", d->id, d->revision, d->subsystem, d->text);
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> Read(const std::string& content) {
    CDynamicList<CVendorDescription> vendors;
    std::string copy = content;  // fmemopen wants a writable buffer
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    EXPECT_NE(nullptr, file);
    if (file == nullptr) return {};
    ardentis::ReadDescriptions(file, vendors);
    std::fclose(file);
    return Dump(vendors);
}

using Lines = std::vector<std::string>;

// A continuation follows the last device line with a plain value, subsystem lines included.
TEST(DescriptionFileTest, ReadsVendorsWithTheirDevicesInFileOrder) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root Complex", "  1450 00 14501022 Root Complex (board)",
                     "  1450 C1 00000000 Root Complex (board) rev C1", "8086 Intel", "  1237 00 00000000 PMC"}),
              Read("; names\n"
                   "1022=AMD\n"
                   "1022:1450=Root Complex\n"
                   "1022:1450:1022:1450=Root Complex (board)\n"
                   "1022:1450:C1== rev C1\n"
                   "\n"
                   "8086=Intel\n"
                   "8086:1237=PMC\n"));
}

TEST(DescriptionFileTest, ContinuationFollowsTheLastPlainDeviceText) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root", "  1450 C1 00000000 Root, C1", "  1450 C2 00000000 Root, C2"}),
              Read("1022=AMD\n1022:1450=Root\n1022:1450:C1==, C1\n1022:1450:C2==, C2\n"));
}

TEST(DescriptionFileTest, ContinuationWithoutAPlainDeviceLineIsSkipped) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root"}),
              Read("1022=AMD\n1022:1450:C1==, C1\n1022:1450=Root\n"));
}

TEST(DescriptionFileTest, DeviceLinesWithoutAUsableVendorAboveAreSkipped) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root", "8086 Intel", "  1237 00 00000000 PMC"}),
              Read("1022:1111=Before any vendor\n"
                   "1022=AMD\n"
                   "1022:1450=Root\n"
                   "10zz=Broken vendor\n"
                   "10zz:2222=Device of the broken vendor\n"
                   "0000=Vendor zero\n"
                   "0000:3333=Device of vendor zero\n"
                   "8086=Intel\n"
                   "8086:1237=PMC\n"));
}

TEST(DescriptionFileTest, MalformedLinesAreSkippedOneByOne) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root", "  1451 00 00000000 IOMMU"}),
              Read("1022=AMD\n"
                   "1022:1450=Root\n"
                   "1022:1452:1022=missing subsystem device\n"
                   "1022:1453:GG=bad revision\n"
                   "1022:14500=huge id\n"
                   "1022:1454=\n"
                   "no separator at all\n"
                   "1022:1451=IOMMU\n"));
}

TEST(DescriptionFileTest, OverlongLinesAreSkippedWhole) {
    const size_t max = ardentis::kMaxDescriptionLineBytes;
    std::string fits = "1022:1450=" + std::string(max - 11, 'a');  // with its '\n': exactly the maximum
    std::string tooLong = "1022:1451=" + std::string(max - 10, 'b');
    // A cut-off tail must not be read as a line of its own.
    std::string hostile = "1022:1452=" + std::string(max, 'c') + "1022:1453=tail";
    Lines lines = Read("1022=AMD\n" + fits + "\n" + tooLong + "\n" + hostile + "\n1022:1454=next\n");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("  1450 00 00000000 " + std::string(max - 11, 'a'), lines[1]);
    EXPECT_EQ("  1454 00 00000000 next", lines[2]);
}

TEST(DescriptionFileTest, ReadsCrLfLineEndsAndALastLineWithoutEnd) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root"}), Read("1022=AMD\r\n1022:1450=Root"));
}

TEST(DescriptionFileTest, MissingFileLoadsNothing) {
    CDynamicList<CVendorDescription> vendors;
    EXPECT_FALSE(ardentis::LoadDescriptionFile("/nonexistent/pcidevs.txt", vendors));
    EXPECT_FALSE(ardentis::LoadDescriptionFile("", vendors));
    EXPECT_EQ(0, vendors.GetCount());
}

}  // namespace
