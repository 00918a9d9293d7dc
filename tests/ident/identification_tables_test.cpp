// The revision, socket, process-node and name tables, asked with hand-made readings.
#include "engine/intel_brand_index.h"
#include "engine/intel_ident_tables.h"
#include "engine/intel_name_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ardentis::intel;

// Only family-model and stepping are set; every other key keeps the default of IdentFacts until a
// test overrides it.
IdentFacts Facts(uint32_t familyModel, uint32_t stepping) {
    IdentFacts facts;
    facts.familyModel = familyModel;
    facts.stepping = stepping;
    return facts;
}

// At family-model 0x10670 stepping 7 the revision depends on the level 2: 6 MB gives C1, 3 MB
// gives M1, and 4 MB matches no row, so FindText answers with an empty string; at stepping 1 the
// same 4 MB still finds A1.
TEST(RevisionTable, PenrynRevisionsFollowTheLevel2Size) {
    IdentFacts facts = Facts(0x10670, 7);
    facts.l2CacheKb = 6144;
    EXPECT_STREQ(FindText(RevisionRows(), facts), "C1");
    facts.l2CacheKb = 3072;
    EXPECT_STREQ(FindText(RevisionRows(), facts), "M1");
    facts.l2CacheKb = 4096;
    EXPECT_STREQ(FindText(RevisionRows(), facts), "");
    facts.stepping = 1;
    EXPECT_STREQ(FindText(RevisionRows(), facts), "A1");
}

// For family-model 0x30670, host bridge device 0x0F00 with revision 11 gives B3 at each of these
// steppings and revision 12 gives nothing; the check after the loop shows that another device at
// revision 11 and stepping 3 gives B2/B3 instead.
TEST(RevisionTable, BayTrailNamesItsRevisionByTheHostBridge) {
    for (uint32_t stepping : {1u, 3u, 8u, 9u}) {
        SCOPED_TRACE(stepping);
        IdentFacts facts = Facts(0x30670, stepping);
        facts.hostBridgeDevice = 0x0F00;
        facts.hostBridgeRevision = 11;
        EXPECT_STREQ(FindText(RevisionRows(), facts), "B3");
        facts.hostBridgeRevision = 12;
        EXPECT_STREQ(FindText(RevisionRows(), facts), "");
    }
    IdentFacts other = Facts(0x30670, 3);
    other.hostBridgeDevice = 0x0F01;
    other.hostBridgeRevision = 11;
    EXPECT_STREQ(FindText(RevisionRows(), other), "B2/B3");
}

// Each field is one key the revision rows may test; revision holds the expected text, and an empty
// string means that no row matches.
struct RevisionCase {
    uint32_t familyModel;
    uint32_t stepping;
    bool mobile;
    bool isServer;
    uint32_t l2CacheKb;
    uint32_t l3CacheKb;
    uint32_t cores;
    const char* revision;
};

class RevisionRow : public testing::TestWithParam<RevisionCase> {};

// All keys are copied into the facts before the lookup, so a row can be picked by any mix of them.
TEST_P(RevisionRow, IsChosenByItsKeys) {
    const RevisionCase& c = GetParam();
    IdentFacts facts = Facts(c.familyModel, c.stepping);
    facts.mobile = c.mobile;
    facts.isServer = c.isServer;
    facts.l2CacheKb = c.l2CacheKb;
    facts.l3CacheKb = c.l3CacheKb;
    facts.coresPerPackage = c.cores;
    EXPECT_STREQ(FindText(RevisionRows(), facts), c.revision);
}

// Rows with the same family-model and stepping are told apart by the other keys: 0x650 stepping 2
// is mdB0 only when mobile, 0x670 stepping 3 gives C0 on a server and kC0 otherwise, 0x106C0
// stepping 10 splits on one or two cores, and 0x206A0 stepping 7 splits on level 3 size and cores;
// 0xA0650 stepping 6 and 0x106B0 match nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, RevisionRow,
    testing::Values(RevisionCase{0x650, 2, true, false, 512, 0, 1, "mdB0"},
                    RevisionCase{0x650, 3, false, false, 512, 0, 1, "dB1"},
                    RevisionCase{0x650, 0, false, false, 0, 0, 1, "A0"},
                    RevisionCase{0x670, 3, false, true, 512, 0, 1, "C0"},
                    RevisionCase{0x670, 3, false, false, 512, 0, 1, "kC0"},
                    RevisionCase{0x680, 10, false, false, 256, 0, 1, "cD0"},
                    RevisionCase{0x680, 10, true, false, 256, 0, 1, "D0"},
                    RevisionCase{0x680, 6, false, true, 256, 0, 1, "C0"},
                    RevisionCase{0x690, 5, true, false, 1024, 0, 1, "B1"},
                    RevisionCase{0x690, 9, true, false, 1024, 0, 1, "C0"},
                    RevisionCase{0x6F0, 0, false, false, 4096, 0, 2, "A0?"},
                    RevisionCase{0x106C0, 10, false, false, 512, 0, 1, "A0"},
                    RevisionCase{0x106C0, 10, false, false, 512, 0, 2, "B0"},
                    RevisionCase{0x206A0, 7, false, false, 256, 3072, 2, "Q0/J1"},
                    RevisionCase{0x206A0, 7, false, false, 256, 8192, 4, "D2"},
                    RevisionCase{0x306E0, 4, false, true, 256, 15360, 6, "S1"},
                    RevisionCase{0x306E0, 4, false, true, 256, 30720, 12, "C1"},
                    RevisionCase{0x306F0, 2, false, true, 256, 35840, 18, "C1"},
                    RevisionCase{0x406F0, 1, false, true, 256, 25600, 14, "B0/M0/R0"},
                    RevisionCase{0x406F0, 1, false, true, 256, 56320, 22, "B0"},
                    RevisionCase{0x506E0, 3, false, false, 256, 3072, 2, "S0"},
                    RevisionCase{0x906E0, 11, false, false, 256, 12288, 6, "U0"},
                    RevisionCase{0x906E0, 10, false, false, 256, 8192, 4, "B0"},
                    RevisionCase{0xA0650, 5, false, false, 256, 16384, 8, "Q0"},
                    RevisionCase{0xA0650, 6, false, false, 256, 16384, 8, ""},
                    RevisionCase{0x106B0, 1, false, false, 256, 0, 1, ""}));

// With the default platform id, family-model 0x406C0 stepping 3 gives the FCBGA1170 socket, and
// each platform id from 1 to 7 gives UTFCBGA1380 instead.
TEST(SocketTable, AtomBraswellSocketFollowsThePlatformId) {
    IdentFacts facts = Facts(0x406C0, 3);
    EXPECT_STREQ(FindText(SocketRows(), facts), "Socket 1170 (FCBGA1170)");
    for (uint32_t platformId = 1; platformId < 8; ++platformId) {
        facts.platformId = platformId;
        EXPECT_STREQ(FindText(SocketRows(), facts), "Socket 1380 (UTFCBGA1380)") << platformId;
    }
}

// Each field is one key the socket rows may test; socket is the expected text, empty when no row
// matches.
struct SocketCase {
    uint32_t familyModel;
    uint32_t stepping;
    uint32_t platformId;
    bool isServer;
    const char* socket;
};

class SocketRow : public testing::TestWithParam<SocketCase> {};

// The platform id and isServer are the only keys copied besides family-model and stepping.
TEST_P(SocketRow, IsChosenByItsKeys) {
    const SocketCase& c = GetParam();
    IdentFacts facts = Facts(c.familyModel, c.stepping);
    facts.platformId = c.platformId;
    facts.isServer = c.isServer;
    EXPECT_STREQ(FindText(SocketRows(), facts), c.socket);
}

// 0x650 splits on stepping (Slot 1 at 1, Slot 2 at 2) and on platform id, with stepping 2 at
// platform id 4 matching nothing; 0x10670 and 0xF10 split on isServer, 0x106C0 on stepping and
// platform id, and 0xF40 and 0xC0660 have no row.
INSTANTIATE_TEST_SUITE_P(
    Rows, SocketRow,
    testing::Values(SocketCase{0x650, 1, 2, false, "Slot 1 (242 contacts)"},
                    SocketCase{0x650, 2, 2, false, "Slot 2 (330 contacts)"},
                    SocketCase{0x650, 2, 4, false, ""},
                    SocketCase{0x680, 3, 5, false, "Socket 495 (\xEF\xBF\xBDPGA2 495-pin)"},
                    SocketCase{0x6F0, 6, 1, false, ""},
                    SocketCase{0x10670, 6, 6, true, "LGA 771 (Socket J)"},
                    SocketCase{0x10670, 6, 4, false, "LGA 775 (Socket T)"},
                    SocketCase{0xF10, 2, 0, true, "Socket 603 (603-pin)"},
                    SocketCase{0xF10, 2, 0, false, "Socket 423 (423-pin)"},
                    SocketCase{0xF40, 1, 1, false, ""},
                    SocketCase{0x106C0, 10, 2, false, "Socket 559 (FCBGA559)"},
                    SocketCase{0x106C0, 2, 2, false, "Socket 437 (FCBGA437)"},
                    SocketCase{0x106C0, 2, 0, false, "Socket 441 (PBGA441)"},
                    SocketCase{0x50650, 7, 2, false, "Socket 2066 (FCLGA2066)"},
                    SocketCase{0x906E0, 10, 1, false, "LGA 1151 (Socket H4)"},
                    SocketCase{0xB0670, 1, 7, false, "Socket 1744 (FCBGA1744)"},
                    SocketCase{0xC0660, 2, 0, false, ""}));

// Early family-models change value with the stepping: 0x520 gives 600 at stepping 7 and 350 at 12,
// 0x660 gives 250 at 10 and 180 at 13. FindRow answers null where nothing matches, as for 0xC0660,
// so only the first lookup is asserted non-null before it is read.
TEST(LithographyTable, EarlyModelsShrinkAtLaterSteppings) {
    const NumberRow* row = FindRow(LithographyRows(), Facts(0x520, 7));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, 600);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0x520, 12))->value, 350);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0x660, 10))->value, 250);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0x660, 13))->value, 180);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0xA0680, 0))->value, 14);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0xA06F0, 0))->value, 3);
    EXPECT_EQ(FindRow(LithographyRows(), Facts(0xC0660, 0)), nullptr);
}

// The name depends on both the signature and the brand index: index 0 and the unlisted index 5
// give null, and index 3 names a Celeron at 0x6B1 but a Pentium III Xeon at 0x6B4.
TEST(BrandIndex, NamesAndGaps) {
    EXPECT_STREQ(GetBrandIndexName(0x6A0, 21), "Intel A100 Series");
    EXPECT_EQ(GetBrandIndexName(0x6A0, 5), nullptr);
    EXPECT_EQ(GetBrandIndexName(0x6A0, 0), nullptr);
    EXPECT_STREQ(GetBrandIndexName(0x6B1, 3), "Intel Celeron");
    EXPECT_STREQ(GetBrandIndexName(0x6B4, 3), "Intel Pentium III Xeon");
    EXPECT_STREQ(GetBrandIndexName(0xF13, 14), "Intel Xeon");
}

// The keys the Skylake and Kaby Lake name rows are expected to test, with the TDP in watts.
struct CodeNameCase {
    uint32_t familyModel;
    uint32_t stepping;
    uint32_t platformId;
    bool isServer;
    uint32_t tdp;
    const char* codeName;  // null: the cleaned brand alone
};

class KabyLakeAndSkylakeCodeNames : public testing::TestWithParam<CodeNameCase> {};

// FindNameTable gets the full signature, rebuilt here as familyModel | stepping, and the
// family-model; the rows of the table found are then matched against the facts, and every row
// expected here is of CleanBrand style.
TEST_P(KabyLakeAndSkylakeCodeNames, AreChosenByTheirKeys) {
    const CodeNameCase& c = GetParam();
    IdentFacts facts = Facts(c.familyModel, c.stepping);
    facts.platformId = c.platformId;
    facts.isServer = c.isServer;
    facts.tdp = c.tdp;
    const NameTable* table = FindNameTable(c.familyModel | c.stepping, c.familyModel);
    ASSERT_NE(table, nullptr);
    const NameRow* row = FindRow(table->rows, facts);
    if (c.codeName == nullptr) {
        EXPECT_EQ(row, nullptr);
        return;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->style, NameStyle::CleanBrand);
    EXPECT_STREQ(row->codeName, c.codeName);
}

// For 0x806E0 the stepping alone picks the generation when the TDP is 0, and a TDP refines it:
// stepping 10 is Kaby Lake-R but Kaby Lake-Y at 7 W, stepping 9 is Kaby Lake-U at 15 W. For
// 0x906E0 and 0x50650 the platform id and isServer pick among the desktop, X and server parts.
INSTANTIATE_TEST_SUITE_P(
    Rows, KabyLakeAndSkylakeCodeNames,
    testing::Values(CodeNameCase{0x806E0, 9, 0, false, 0, "Kaby Lake-U/Y"},
                    // Without a TDP (MSRs hidden) the stepping still tells the generation.
                    CodeNameCase{0x806E0, 10, 0, false, 0, "Kaby Lake-R"},
                    CodeNameCase{0x806E0, 12, 0, false, 0, "Whiskey Lake-U"},
                    CodeNameCase{0x806E0, 10, 0, false, 7, "Kaby Lake-Y"},
                    CodeNameCase{0x806E0, 12, 0, false, 15, "Whiskey Lake-U"},
                    CodeNameCase{0x806E0, 10, 0, false, 15, "Kaby Lake-R"},
                    CodeNameCase{0x806E0, 9, 0, false, 15, "Kaby Lake-U"},
                    CodeNameCase{0x906E0, 9, 2, true, 0, "Kaby Lake-EP"},
                    CodeNameCase{0x906E0, 9, 7, false, 0, "Kaby Lake-X"},
                    CodeNameCase{0x906E0, 9, 1, false, 91, "Kaby Lake"},
                    CodeNameCase{0x906E0, 10, 1, false, 95, "Coffee Lake"},
                    CodeNameCase{0x50650, 4, 7, true, 150, "Skylake-SP"},
                    CodeNameCase{0x50650, 4, 2, false, 140, "Skylake-X"},
                    CodeNameCase{0x50650, 4, 1, false, 140, "Skylake"},
                    CodeNameCase{0x50650, 7, 0, true, 150, "Cascade Lake-SP"},
                    CodeNameCase{0x50650, 7, 2, false, 165, "Cascade Lake-X"},
                    CodeNameCase{0x406E0, 3, 0, false, 4, "Skylake-Y"},
                    CodeNameCase{0x40670, 1, 2, false, 65, "Broadwell-E"},
                    CodeNameCase{0x306E0, 4, 3, true, 95, "Ivy Bridge-EN"},
                    CodeNameCase{0x206D0, 7, 0, false, 130, "Sandy Bridge-E"},
                    CodeNameCase{0x406C0, 3, 0, false, 6, "Braswell"},
                    CodeNameCase{0x406C0, 3, 1, false, 2, "Cherry Trail"},
                    // In the table without a code name of its own.
                    CodeNameCase{0x606C0, 0, 0, true, 0, nullptr},
                    CodeNameCase{0xA06F0, 3, 0, true, 0, nullptr}));

// The first argument carries the stepping (0x52C, 0xF65) and the second the family-model; 0x620
// and 0x106B0 fall in no table.
TEST(NameTables, OnlyListedValuesHaveATable) {
    EXPECT_EQ(FindNameTable(0x620, 0x620), nullptr);
    EXPECT_EQ(FindNameTable(0x106B1, 0x106B0), nullptr);
    EXPECT_STREQ(FindNameTable(0x480, 0x480)->title, "486");
    EXPECT_STREQ(FindNameTable(0x52C, 0x520)->title, "Pentium");
    EXPECT_STREQ(FindNameTable(0xF65, 0xF60)->title, "NetBurst");
    // Family 15 with an extended family is no NetBurst processor.
    EXPECT_EQ(FindNameTable(0x100F41, 0x100F40), nullptr);
    EXPECT_STREQ(FindNameTable(0x6FB, 0x6F0)->title, "Core 2");
    EXPECT_STREQ(FindNameTable(0xB06F2, 0xB06F0)->title, "Kaby Lake and later");
}

// Checks a rule over every row of every table: a Format row must name a family, and when its model
// text holds %d its brandModel key must be that same text; a row of any other style must leave
// family null.
TEST(NameTables, FormatRowsNameAFamilyAndPatternRowsNeedTheirModel) {
    for (const NameTable& table : NameTables()) {
        for (const NameRow& row : table.rows) {
            // The trace names the table and the row's code name, or "-" for a row without one, so
            // a failure points at the offending row.
            SCOPED_TRACE(std::string(table.title) + " " + (row.codeName ? row.codeName : "-"));
            if (row.style == NameStyle::Format) {
                EXPECT_NE(row.family, nullptr);
                if (row.model != nullptr && std::string(row.model).find("%d") != std::string::npos) {
                    EXPECT_STREQ(row.key.brandModel, row.model);
                }
            } else {
                EXPECT_EQ(row.family, nullptr);
            }
        }
    }
}

}  // namespace
