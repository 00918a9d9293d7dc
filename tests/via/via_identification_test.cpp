// The VIA identification tables: processor names from their keys, revisions, sockets and
// process nodes.
#include "engine/via_identification_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ardentis::via;

// One naming input: the keys ProcessorNameParts reads, plus the mobile flag FormatName takes and
// the expected name.
struct NameCase {
    const char* behaviour;
    uint32_t signatureRaw;
    uint8_t platformFlags;
    float frequencyMhz;
    float busClockMhz;
    float defaultMultiplier;
    float defaultVolts;
    int cores;
    const char* brand;
    bool mobile;
    const char* name;
};

std::string NameOf(const NameCase& c) {
    NameKeys keys;
    keys.signatureRaw = c.signatureRaw;
    // The signature drops the stepping nibble: 0x6F2 becomes 0x6F0, while the raw value keeps it.
    keys.signature = c.signatureRaw & 0xFFFFFFF0;
    keys.platformFlags = c.platformFlags;
    keys.frequencyMhz = c.frequencyMhz;
    keys.busClockMhz = c.busClockMhz;
    keys.defaultMultiplier = c.defaultMultiplier;
    keys.defaultVolts = c.defaultVolts;
    keys.coresPerPackage = c.cores;
    keys.brand = c.brand;
    const NameParts parts = ProcessorNameParts(keys);
    // A key set that no table knows yields "(unknown)", so such rows compare like any other.
    if (!parts.known) {
        return "(unknown)";
    }
    // 100 is the buffer size FormatName may fill; these names stay under it.
    return FormatName(parts.family.c_str(), parts.suffix.c_str(), parts.codeName.c_str(), c.mobile, 100);
}

TEST(ViaNames, ProcessorNamesFromTheirKeys) {
    // Rows show the keys that decide a name: for the Nano, the brand's model word (cut to nine
    // characters) and the stepping's code name; for the C7, the mobile flag, voltage, bus and
    // frequency (below 1 V is ULV, and Eden says MHz below 1 GHz); for the C3, a T on Ezra-T and a
    // C on a 200 MHz bus; for the WinChip, the stepping alone.
    const NameCase cases[] = {
        {"Nano, one core, stepping 2", 0x6F2, 0, 1333, 133.34f, 10, 1.1f, 1, "VIA Nano processor U2250@1.3+GHz", false,
         "VIA Nano U2250 (Isaiah CNA)"},
        {"Nano X2", 0x6FC, 0, 1600, 200, 8, 1.2f, 2, "VIA Nano X2 L4350 @ 1.6+ GHz", false,
         "VIA Nano X2 L4350 (Isaiah CNQ)"},
        {"Eden X2", 0x6FD, 0, 1000, 200, 5, 1.0f, 2, "VIA Eden X2 U4200 @ 1.0+ GHz", false,
         "VIA Eden X2 U4200 (Isaiah CNQ)"},
        {"four cores without Eden", 0x6FE, 0, 1200, 266.67f, 4.5f, 1.0f, 4, "VIA QuadCore L4700 @ 1.2+ GHz", false,
         "VIA QuadCore L4700 (Isaiah II CNR)"},
        {"four cores with Eden", 0x6FE, 0, 1200, 266.67f, 4.5f, 1.0f, 4, "VIA Eden X4 C4250 @ 1.2+ GHz", false,
         "VIA Eden X4 C4250 (Isaiah II CNR)"},
        {"stepping 15 has no code name", 0x6FF, 0, 1000, 200, 5, 1.0f, 1, "VIA Nano processor U3500@1.0GHz", false,
         "VIA Nano U3500"},
        {"Nano CNB and a long model word", 0x6F8, 0, 1000, 200, 5, 1.0f, 1, "VIA Nano processor ABCDEFGHIJKL", false,
         "VIA Nano ABCDEFGHI (Isaiah CNB)"},
        {"Nano CNC", 0x6FA, 0, 1000, 200, 5, 1.0f, 1, "VIA Nano processor L2200@1.6GHz", false,
         "VIA Nano L2200 (Isaiah CNC)"},
        {"mobile C7 at 1 V on a 100 MHz bus", 0x6A9, 0, 1500, 100, 15, 1.004f, 1, "", true,
         "Mobile VIA C7-M 754 (Esther)"},
        {"mobile C7 at 1 V on a 133 MHz bus", 0x6D0, 0, 1600, 133.34f, 12, 1.1f, 1, "", true,
         "Mobile VIA C7-M 765 (Esther)"},
        {"mobile C7 below 1 V", 0x6A9, 0, 1000, 100, 10, 0.908f, 1, "", true, "Mobile VIA C7-M ULV 1.0 (Esther)"},
        {"mobile C7 below 1 V and 1 GHz", 0x6A9, 0, 800, 100, 8, 0.908f, 1, "", true, "Mobile VIA C7-M ULV 800 (Esther)"},
        {"desktop C7", 0x6A9, 1, 1500, 100, 15, 1.1f, 1, "", false, "VIA C7 1.5 (Esther)"},
        {"Eden in GHz", 0x6D0, 2, 1200, 100, 12, 1.0f, 1, "", false, "VIA Eden 1.2GHz (Esther)"},
        {"Eden below 1 GHz says MHz", 0x6A9, 2, 500, 100, 5, 0.8f, 1, "", false, "VIA Eden 500MHz (Esther)"},
        {"C7-D", 0x6A9, 3, 1800, 100, 18, 1.1f, 1, "", false, "VIA C7-D 1.8 (Esther)"},
        {"Samuel", 0x662, 0, 733.35f, 133.34f, 5.5f, 0, 1, "", false, "VIA C3 733 (Samuel)"},
        {"Samuel 2", 0x673, 0, 800, 133.34f, 6, 0, 1, "", false, "VIA C3 800 (Samuel 2)"},
        {"Ezra", 0x678, 0, 866.71f, 133.34f, 6.5f, 0, 1, "", false, "VIA C3 867 (Ezra)"},
        {"Ezra-T takes a T", 0x681, 0, 1000.05f, 133.34f, 7.5f, 0, 1, "", false, "VIA C3 1.0T (Ezra-T)"},
        {"Nehemiah A", 0x691, 0, 1000.05f, 133.34f, 7.5f, 0, 1, "", false, "VIA C3 1.0 (Nehemiah A)"},
        {"mobile Nehemiah B", 0x693, 0, 800, 100, 8, 0, 1, "", true, "Mobile VIA C3-M 800 (Nehemiah B)"},
        {"Nehemiah C on a 133 MHz bus", 0x698, 0, 1000.05f, 133.34f, 7.5f, 0, 1, "", false, "VIA C3 1.0 (Nehemiah C)"},
        {"Nehemiah C on a 200 MHz bus takes a C", 0x698, 0, 1000, 200, 5, 0, 1, "", false, "VIA C3 1.0C (Nehemiah C)"},
        {"WinChip C6", 0x541, 0, 200, 66, 3, 0, 1, "", false, "IDT WinChip C6"},
        {"WinChip 2", 0x586, 0, 240, 60, 4, 0, 1, "", false, "IDT WinChip 2"},
        {"WinChip 2A", 0x587, 0, 240, 60, 4, 0, 1, "", false, "IDT WinChip 2A"},
        {"WinChip 2B", 0x58A, 0, 240, 60, 4, 0, 1, "", false, "IDT WinChip 2B"},
        {"WinChip 3", 0x590, 0, 240, 60, 4, 0, 1, "", false, "IDT WinChip 3"},
        {"a signature no table lists", 0x6B0, 0, 1000, 100, 10, 1.0f, 1, "", false, "(unknown)"},
    };
    for (const NameCase& c : cases) {
        // The behaviour text names the failing row.
        EXPECT_EQ(NameOf(c), c.name) << c.behaviour;
    }
}

TEST(ViaNames, FormatNameFallsBackAndCutsToTheBuffer) {
    // An empty family falls back to "VIA Processor", mobile or not, and null parts read as empty.
    EXPECT_EQ(FormatName("", "x", "", true, 100), "Mobile VIA Processor x");
    EXPECT_EQ(FormatName(nullptr, nullptr, nullptr, false, 100), "VIA Processor");
    const std::string longSuffix(120, 'x');
    const std::string name = FormatName("VIA C7", longSuffix.c_str(), "Esther", true, 100);
    // A 100-byte buffer holds at most 99 characters, so the 120-character suffix is cut.
    EXPECT_EQ(name.size(), 99u);
    EXPECT_EQ(name.substr(0, 17), "Mobile VIA C7-M x");
    // A buffer of 10 keeps 9 characters: "VIA C7 1.".
    EXPECT_EQ(FormatName("VIA C7", "1.0", "Esther", false, 10), "VIA C7 1.");
}

TEST(ViaNames, NanoModelSuffix) {
    struct Case {
        const char* brand;
        const char* suffix;
    } cases[] = {
        {"VIA Nano X2 L4350 @ 1.6+ GHz", "L4350"},
        {"VIA Nano processor L2200@1.6+GHz", "L2200"},
        {"VIA Nano processor U2250 (1.6GHz Capable)", "Capable)"},
        {"L2100", "L2100"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The cases take the word before '@' when there is one and otherwise the brand's last
        // word, which is why "(1.6GHz Capable)" gives "Capable)"; an empty brand gives an empty
        // suffix.
        EXPECT_EQ(NanoModelSuffix(c.brand), c.suffix) << c.brand;
    }
}

TEST(ViaNames, Revisions) {
    struct Case {
        uint32_t signatureRaw;
        const char* revision;
    } cases[] = {
        {0x6F2, "A3"}, {0x6F4, "A1"}, {0x6F8, "A1"}, {0x6F9, "A2"}, {0x6FB, "A1"}, {0x6FC, "A1"},
        {0x6FD, "A2"}, {0x6FE, ""},   {0x6D0, "C5R"}, {0x6A9, "C5J"}, {0x691, "C5XLOE"}, {0x692, "C5XLOH"},
        {0x695, "C5XL"}, {0x698, "C5P"}, {0x680, "C5M"}, {0x677, "C5B"}, {0x678, "C5C"}, {0x66A, "C5A"},
        {0x590, ""},   {0x6B0, ""},
    };
    for (const Case& c : cases) {
        // Both the stepping-free and the raw signature are passed: Nano steppings differ (0x6F8
        // A1, 0x6F9 A2), and 0x6FE, 0x590 and 0x6B0 have no revision.
        EXPECT_STREQ(RevisionName(c.signatureRaw & 0xFFFFFFF0, c.signatureRaw), c.revision) << std::hex << c.signatureRaw;
    }
}

TEST(ViaNames, Sockets) {
    struct Case {
        uint32_t signature;
        uint8_t platformFlags;
        bool mobile;
        const char* socket;
    } cases[] = {
        {0x6F0, 0, false, "NanoBGA2 (400-ball)"},
        {0x6A0, 0, true, "Socket M (479-pin)"},
        {0x6A0, 2, false, "NanoBGA2 (400-ball)"},
        {0x6D0, 0, true, "Socket M (479-pin)"},
        {0x6D0, 3, false, "NanoBGA2 (400-ball)"},
        {0x690, 0, true, "EBGA (368-ball)"},
        {0x690, 0, false, "Socket 370 (370-pin)"},
        {0x660, 0, false, "Socket 370 (370-pin)"},
        {0x670, 0, true, "Socket 370 (370-pin)"},
        {0x680, 0, false, "Socket 370 (370-pin)"},
        {0x590, 0, false, "(Super) Socket 7 (321 pin)"},
        {0x540, 0, false, "Socket 5 / (Super) Socket 7 (321 pin)"},
        {0x580, 0, false, "Socket 5 / (Super) Socket 7 (321 pin)"},
        {0x6B0, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Models 10 and 13 are Socket M when mobile and NanoBGA2 otherwise; model 9 splits EBGA
        // and Socket 370 the same way; 0x670 stays Socket 370 even when mobile; 0x6B0 gets an
        // empty name.
        EXPECT_STREQ(SocketName(c.signature, c.platformFlags, c.mobile), c.socket) << std::hex << c.signature;
    }
}

TEST(ViaNames, ProcessNodes) {
    struct Case {
        uint32_t signatureRaw;
        int nanometres;
    } cases[] = {
        {0x6F2, 65}, {0x6F9, 65}, {0x6FA, 40}, {0x6FD, 40}, {0x6FE, 28}, {0x6A9, 90}, {0x6D0, 90},
        {0x677, 150}, {0x678, 130}, {0x680, 130}, {0x698, 130}, {0x660, 180}, {0x590, 250}, {0x540, 350},
        {0x589, 350}, {0x58A, 250}, {0x6B0, 0},
    };
    for (const Case& c : cases) {
        // The stepping matters: Nano 0x6F9 is 65 nm but 0x6FA 40 nm, and WinChip 0x589 350 nm but
        // 0x58A 250 nm; 0x6B0 gives 0.
        EXPECT_EQ(LithographyNm(c.signatureRaw & 0xFFFFFFF0, c.signatureRaw), c.nanometres) << std::hex << c.signatureRaw;
    }
}

}  // namespace
