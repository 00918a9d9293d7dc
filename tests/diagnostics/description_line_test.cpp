/*
 * Table-driven checks of ParseDescriptionLine. Each case gives a line and the kind it must be
 * classified as; for vendor and device lines it also gives the ID, revision, subsystem,
 * continuation flag and value text. Each test's name is derived from the case's description.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/description_line.h"

namespace {

using ardentis::DescriptionLineKind;
using ardentis::ParseDescriptionLine;

// The fields after kind are compared only for Vendor and Device lines; for every other kind they
// are zero placeholders.
struct LineCase {
    const char* what;
    std::string line;
    DescriptionLineKind kind;
    uint32_t id;
    uint32_t revision;
    uint32_t subsystem;
    bool continuation;
    const char* text;
};

constexpr auto Vendor = DescriptionLineKind::Vendor;
constexpr auto Device = DescriptionLineKind::Device;
// The short aliases keep each row on one line. The two rejected kinds tell a bad vendor line apart
// from a bad device line.
constexpr auto Ignored = DescriptionLineKind::Ignored;
constexpr auto BadVendor = DescriptionLineKind::RejectedVendor;
constexpr auto BadDevice = DescriptionLineKind::RejectedDevice;

// The subsystem packs the fourth key field above the third: 1043:8877 gives 0x88771043. A third
// field on its own must be a two-digit revision. A continuation is a value starting with a second
// '=', and its text excludes that '='. The vendor field of a device line is not checked.
const LineCase kCases[] = {
    {"vendor", "1022=AMD", Vendor, 0x1022, 0, 0, false, "AMD"},
    {"lower-case hex", "10de=NVIDIA", Vendor, 0x10DE, 0, 0, false, "NVIDIA"},
    {"value keeps '=' and ';'", "1022:1450=a=b;c", Device, 0x1450, 0, 0, false, "a=b;c"},
    {"device", "1022:1450=Root Complex", Device, 0x1450, 0, 0, false, "Root Complex"},
    {"revision", "1022:1450:C1=Rev C1", Device, 0x1450, 0xC1, 0, false, "Rev C1"},
    {"subsystem vendor then device", "1022:1450:1043:8877=Board", Device, 0x1450, 0, 0x88771043, false, "Board"},
    {"subsystem and revision", "1022:1450:1043:8877:C1=Both", Device, 0x1450, 0xC1, 0x88771043, false, "Both"},
    {"continuation", "1022:1450:C1==, rev C1", Device, 0x1450, 0xC1, 0, true, ", rev C1"},
    {"empty continuation", "1022:1450==", Device, 0x1450, 0, 0, true, ""},
    {"vendor field of a device is not read", "zzzz:1450=X", Device, 0x1450, 0, 0, false, "X"},
    {"comment", "; 1022=AMD", Ignored, 0, 0, 0, false, ""},
    {"leading '='", "=1022=AMD", Ignored, 0, 0, 0, false, ""},
    {"leading tab", "\t1450=X", Ignored, 0, 0, 0, false, ""},
    {"leading carriage return", "\r1022=AMD", Ignored, 0, 0, 0, false, ""},
    {"empty line", "", Ignored, 0, 0, 0, false, ""},
    {"no '='", "1022 AMD", Ignored, 0, 0, 0, false, ""},
    {"device without value", "1022:1450=", Ignored, 0, 0, 0, false, ""},
    {"vendor without value", "1022=", BadVendor, 0, 0, 0, false, ""},
    {"vendor id 0", "0000=Nobody", BadVendor, 0, 0, 0, false, ""},
    {"vendor bad hex", "10g2=Bad", BadVendor, 0, 0, 0, false, ""},
    {"vendor empty key", " =x", BadVendor, 0, 0, 0, false, ""},
    {"vendor over 16 bits", "12345=Huge", BadVendor, 0, 0, 0, false, ""},
    {"vendor hex overflowing 64 bits", "FFFFFFFFFFFFFFFFFFFFFFFF=Huge", BadVendor, 0, 0, 0, false, ""},
    {"leading zeros are fine", "0000001022=AMD", Vendor, 0x1022, 0, 0, false, "AMD"},
    {"device id missing", "1022:=X", BadDevice, 0, 0, 0, false, ""},
    {"device id over 16 bits", "1022:14500=X", BadDevice, 0, 0, 0, false, ""},
    {"subsystem device missing", "1022:1450:1022=X", BadDevice, 0, 0, 0, false, ""},
    {"one-digit third field needs a fourth", "1022:1450:C=X", BadDevice, 0, 0, 0, false, ""},
    {"revision bad hex", "1022:1450:G1=X", BadDevice, 0, 0, 0, false, ""},
    {"subsystem bad hex", "1022:1450:10x3:8877=X", BadDevice, 0, 0, 0, false, ""},
    {"revision after subsystem not two digits", "1022:1450:1022:1450:C=X", BadDevice, 0, 0, 0, false, ""},
    {"field after a revision", "1022:1450:C1:1234=X", BadDevice, 0, 0, 0, false, ""},
    {"too many fields", "1022:1450:1022:1450:C1:00=X", BadDevice, 0, 0, 0, false, ""},
    {"empty fields", "::::::::=X", BadDevice, 0, 0, 0, false, ""},
};

class DescriptionLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(DescriptionLineTest, TakesTheLineApart) {
    const LineCase& c = GetParam();
    ardentis::DescriptionLine line = ParseDescriptionLine(c.line);
    ASSERT_EQ(c.kind, line.kind);
    // Ignored and rejected lines carry no parsed fields, so only the kind is compared for them.
    if (c.kind != Vendor && c.kind != Device) return;
    EXPECT_EQ(c.id, line.id);
    EXPECT_EQ(c.revision, line.revision);
    EXPECT_EQ(c.subsystem, line.subsystem);
    EXPECT_EQ(c.continuation, line.continuation);
    // Going through std::string compares the characters rather than the addresses.
    EXPECT_EQ(c.text, std::string(line.text));
}

INSTANTIATE_TEST_SUITE_P(Lines, DescriptionLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_': "no '='" becomes "no____".
                             std::string name;
                             for (char c : std::string(info.param.what)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
