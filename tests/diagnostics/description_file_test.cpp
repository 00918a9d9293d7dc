/*
 * Runs description text through ardentis::ReadDescriptions from an in-memory stream, then compares
 * the vendor and device lists it builds, flattened to text lines, against the expected lines. The
 * cases cover file order, continuation lines, lines dropped for lack of a usable vendor, malformed
 * and overlong lines, CRLF endings, reading only chosen vendors, and LoadDescriptionFile on paths
 * that do not exist.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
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
            // The revision is printed as two hex digits and the subsystem as eight: the key
            // 1022:1450:1022:1450 shows as 14501022, with the subsystem device in the upper half
            // and the subsystem vendor in the lower.
            std::snprintf(line, sizeof(line), "  %04X %02X %08X %s", d->id, d->revision, d->subsystem, d->text);
            lines.push_back(line);
        }
    }
    return lines;
}

// The whole content read, or only the vendors of vendorIds when it is given.
std::vector<std::string> Read(const std::string& content, const std::set<uint32_t>* vendorIds = nullptr) {
    CDynamicList<CVendorDescription> vendors;
    std::string copy = content;  // fmemopen wants a writable buffer
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    EXPECT_NE(nullptr, file);
    // Returning early keeps fclose away from a null stream; the EXPECT_NE above has already
    // recorded the failure.
    if (file == nullptr) return {};
    if (vendorIds != nullptr) {
        ardentis::ReadDescriptions(file, vendors, *vendorIds);
    } else {
        ardentis::ReadDescriptions(file, vendors);
    }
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

// The continuation comes before any plain text for 1450, so it has nothing to extend; only the
// later plain line is kept.
TEST(DescriptionFileTest, ContinuationWithoutAPlainDeviceLineIsSkipped) {
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root"}),
              Read("1022=AMD\n1022:1450:C1==, C1\n1022:1450=Root\n"));
}

// These lines are dropped: a device line before any vendor, and device lines under the non-hex
// 10zz and the zero ID 0000. The valid vendor line that follows starts reading again.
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

// Each bad line is dropped on its own: a subsystem vendor without a device, a non-hex revision, a
// five-digit device, an empty value, and a line with no '='. 1451, which comes after them, is
// still read.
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
    // fits is 10 key bytes, max-11 'a' bytes and '\n', which makes exactly max. tooLong is one
    // byte more, so the whole line is dropped.
    std::string tooLong = "1022:1451=" + std::string(max - 10, 'b');
    // A cut-off tail must not be read as a line of its own.
    std::string hostile = "1022:1452=" + std::string(max, 'c') + "1022:1453=tail";
    Lines lines = Read("1022=AMD\n" + fits + "\n" + tooLong + "\n" + hostile + "\n1022:1454=next\n");
    // Three lines survive: the vendor, the line that fits, and 1454. tooLong, hostile and the 1453
    // text at the end of hostile all disappear.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("  1450 00 00000000 " + std::string(max - 11, 'a'), lines[1]);
    EXPECT_EQ("  1454 00 00000000 next", lines[2]);
}

TEST(DescriptionFileTest, ReadsCrLfLineEndsAndALastLineWithoutEnd) {
    // The CR before the newline does not end up in the vendor text, and the last line is read even
    // though no newline ends it.
    EXPECT_EQ((Lines{"1022 AMD", "  1450 00 00000000 Root"}), Read("1022=AMD\r\n1022:1450=Root"));
}

// Reading some vendors gives exactly their part of the whole file's list: every vendor line of
// those IDs, in file order, with its devices; a continuation under a kept vendor follows the
// last plain text even when that was a left-out vendor's.
TEST(DescriptionFileTest, ChosenVendorsAreTheirPartOfTheWholeList) {
    const std::string content =
        "1022=AMD\n"
        "1022:1450=Root\n"
        "8086=Intel\n"
        "8086:1237=PMC\n"
        "1043=ASUSTeK\n"
        "1043:8877==, rev 2\n"
        "8086=Intel again\n"
        "8086:7000=PIIX3\n"
        "10zz=Broken vendor\n"
        "10zz:2222==, orphan\n";
    const Lines whole = Read(content);
    // For 0x1043, ", rev 2" extends "PMC", the last plain text, which belongs to the left-out
    // Intel. The orphan continuation under the rejected 10zz is dropped, and no accepted vendor
    // has ID 0 or FFFF.
    const struct {
        std::set<uint32_t> ids;
        Lines expected;
    } cases[] = {
        {{0x8086}, {"8086 Intel", "  1237 00 00000000 PMC", "8086 Intel again", "  7000 00 00000000 PIIX3"}},
        {{0x1043}, {"1043 ASUSTeK", "  8877 00 00000000 PMC, rev 2"}},
        {{0x1022, 0x1043, 0x8086}, whole},
        {{0x0000, 0xFFFF}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Read(content, &c.ids));
    }
}

// Both load overloads return false for a missing or empty path and leave the list empty.
TEST(DescriptionFileTest, MissingFileLoadsNothing) {
    CDynamicList<CVendorDescription> vendors;
    EXPECT_FALSE(ardentis::LoadDescriptionFile("/nonexistent/pcidevs.txt", vendors));
    EXPECT_FALSE(ardentis::LoadDescriptionFile("", vendors));
    EXPECT_FALSE(ardentis::LoadDescriptionFile("/nonexistent/pcidevs.txt", vendors, {0x1022}));
    EXPECT_EQ(0, vendors.GetCount());
}

}  // namespace
