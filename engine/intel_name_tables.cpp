// Intel processor-name tables. Rows are tried in order and the first whose keys hold names
// the processor; a table with no matching row names it by its cleaned brand string alone.
#include "engine/intel_name_tables.h"

#include "engine/intel_brand_text.h"
#include "engine/intel_model.h"

#include <algorithm>
#include <string_view>

namespace ardentis::intel {

namespace {

// Reports whether a model pattern holds a "%d" number field. A null pattern counts as having none,
// so rows built without a model never get a brand key from Named. A lone "%" with no "d" after it
// does not count either.
constexpr bool HasNumberField(const char* pattern) {
    // The null check comes first because building a string_view from a null pointer is undefined.
    // For example, "2%dK" gives true, while "X7560", "E7 series" and nullptr give false.
    return pattern != nullptr && std::string_view(pattern).find("%d") != std::string_view::npos;
}

// Builds a row that names the processor by its cleaned brand string alone. The row carries no
// family or model text, so its key and code name are all that matter.
constexpr NameRow Clean(IdentKey key, const char* codeName) {
    // The family, model, prefix and suffix members are left at their defaults. ModelNumberOf
    // therefore returns an empty string for these rows.
    return {key, NameStyle::CleanBrand, codeName};
}

// A model given as a pattern must be found in the brand for the row to match.
constexpr NameRow Named(IdentKey key, const char* family, const char* model, const char* codeName) {
    // Only a pattern with a number field becomes a brand key. A literal model such as "X7550 /
    // X6550" or "E7 series" leaves whatever brandModel the caller passed, as the Nehalem-EX rows
    // do, or none at all.
    if (HasNumberField(model)) {
        // The key is copied by value, so writing brandModel here changes only this row. For
        // example, Named({.brandContains = "i7"}, ..., "2%dK", ...) gets a key that needs both
        // "i7" and the "2%dK" pattern in the brand.
        key.brandModel = model;
    }
    // The same pattern also stays in the row's model field, and ModelNumberOf later uses it to
    // pull the number back out of the brand.
    return {key, NameStyle::Format, codeName, family, model};
}

// A Format row whose model number carries letters that the brand spells elsewhere or not
// at all.
constexpr NameRow Spelled(NameRow row, const char* prefix, const char* suffix) {
    // ModelNumberOf puts the prefix in front of the number it finds in the brand. For example, the
    // Penryn Extreme row uses prefix "Q" and pattern "X9%d", so the brand text "X9650" is reported
    // as QX9650.
    row.modelPrefix = prefix;
    // ModelNumberOf appends the suffix after the number. For example, the Arrandale "%dU" rows use
    // suffix "M", so the brand "U 520" is reported as the 520UM.
    row.modelSuffix = suffix;
    // The row goes back by value, so Spelled can wrap a Named call inside a table initializer and
    // still stay constexpr.
    return row;
}

// A short name for the flag value used in the isServer and mobile keys. In each table, rows that
// set the flag come before the otherwise equal row that does not.
constexpr Flag kSet = Flag::Set;
// The platform-id set passed to the server rows of the Kaby Lake and Skylake tables. It is built
// once here so that every such row tests the same set.
constexpr uint32_t kServerPlatforms = Platforms(2, 7);

// ---- Kaby Lake and later ----
constexpr uint32_t kKabyLakeModels[] = {
    0x60660, 0x606A0, 0x606C0, 0x706D0, 0x706E0, 0x806C0, 0x806D0, 0x806E0, 0x806F0, 0x90670,
    0x906A0, 0x906E0, 0xA0650, 0xA0660, 0xA0670, 0xA0680, 0xA06A0, 0xA06B0, 0xA06C0, 0xA06D0,
    0xB0650, 0xB0670, 0xB06A0, 0xB06C0, 0xB06D0, 0xB06E0, 0xB06F0, 0xC0650, 0xC0660, 0xC06C0,
};
// 0x806E0 holds four generations of the same die: the brand's model number tells them apart
// (10th generation U: Comet Lake; a Y model: Kaby Lake-Y), then the stepping (11 and 12:
// Whiskey Lake, 10: Kaby Lake-R), and the TDP only where the brand does not say.
constexpr NameRow kKabyLake[] = {
    Clean({.familyModels = {{0x806E0}}, .brandModel = "10%dU"}, "Comet Lake-U"),
    Clean({.familyModels = {{0x806E0}}, .brandModel = "6405U"}, "Comet Lake-U"),
    Clean({.familyModels = {{0x806E0}}, .brandModel = "5205U"}, "Comet Lake-U"),
    // The 8th and 10th generation Y parts (m3-8100Y, i5-8200Y, i5-10210Y) are Amber Lake-Y.
    Clean({.familyModels = {{0x806E0}}, .brandModel = "8%dY"}, "Amber Lake-Y"),
    Clean({.familyModels = {{0x806E0}}, .brandModel = "10%dY"}, "Amber Lake-Y"),
    Clean({.familyModels = {{0x806E0}}, .brandModel = "%dY"}, "Kaby Lake-Y"),
    Clean({.familyModels = {{0x806E0}}, .tdp = {1, 7}}, "Kaby Lake-Y"),
    Clean({.familyModels = {{0x806E0}}, .stepping = AtLeast(11)}, "Whiskey Lake-U"),
    Clean({.familyModels = {{0x806E0}}, .stepping = Is(10)}, "Kaby Lake-R"),
    Clean({.familyModels = {{0x806E0}}, .brandModel = "%dU"}, "Kaby Lake-U"),
    Clean({.familyModels = {{0x806E0}}, .tdp = Is(0)}, "Kaby Lake-U/Y"),
    Clean({.familyModels = {{0x806E0}}}, "Kaby Lake-U"),
    Clean({.familyModels = {{0x906E0}}, .platformIds = kServerPlatforms, .isServer = kSet}, "Kaby Lake-EP"),
    Clean({.familyModels = {{0x906E0}}, .platformIds = kServerPlatforms}, "Kaby Lake-X"),
    Clean({.familyModels = {{0x906E0}}, .stepping = Below(10), .brandModel = "7%dX"}, "Kaby Lake-X"),
    Clean({.familyModels = {{0x906E0}}, .stepping = Below(10)}, "Kaby Lake"),
    Clean({.familyModels = {{0x906E0}}}, "Coffee Lake"),
    Clean({.familyModels = {{0x60660}}}, "Cannon Lake"),
    Clean({.familyModels = {{0x606A0}}}, "Ice Lake-SP"),
    Clean({.familyModels = {{0x706D0}}}, "Ice Lake"),
    Clean({.familyModels = {{0x706E0}}}, "Ice Lake-U"),
    Clean({.familyModels = {{0xA0650}}}, "Comet Lake"),
    Clean({.familyModels = {{0xA0660}}}, "Comet Lake-U"),
    Clean({.familyModels = {{0x806D0}}}, "Tiger Lake"),
    // The H35 parts (i7-11370H, i5-11320H) are the U die at 35 W.
    Clean({.familyModels = {{0x806C0}}, .brandModel = "11%dH"}, "Tiger Lake"),
    Clean({.familyModels = {{0x806C0}}}, "Tiger Lake-U"),
    Clean({.familyModels = {{0xA0670, 0xA0680}}}, "Rocket Lake"),
    // The mobile segments of a die by the letters of the model number: HX parts are the
    // desktop die in a mobile package; H, P and U share the mobile die.
    Clean({.familyModels = {{0x90670}}, .brandModel = "%dHX"}, "Alder Lake-HX"),
    Clean({.familyModels = {{0x90670}}}, "Alder Lake-S"),
    // The N150, N250, N350 and N355 are Twin Lake, the Alder Lake-N die of 2025.
    Clean({.familyModels = {{0xB06E0}}, .brandModel = "N150"}, "Twin Lake"),
    Clean({.familyModels = {{0xB06E0}}, .brandModel = "N250"}, "Twin Lake"),
    Clean({.familyModels = {{0xB06E0}}, .brandModel = "N350"}, "Twin Lake"),
    Clean({.familyModels = {{0xB06E0}}, .brandModel = "N355"}, "Twin Lake"),
    Clean({.familyModels = {{0xB06E0}}}, "Alder Lake-N"),
    Clean({.familyModels = {{0x906A0}}, .brandModel = "%dH"}, "Alder Lake-H"),
    Clean({.familyModels = {{0x906A0}}, .brandModel = "%dU"}, "Alder Lake-U"),
    Clean({.familyModels = {{0x906A0}}}, "Alder Lake-P"),
    Clean({.familyModels = {{0xB0670}}, .brandModel = "%dHX"}, "Raptor Lake-HX"),
    Clean({.familyModels = {{0xB0670}}}, "Raptor Lake-S"),
    Clean({.familyModels = {{0xB06A0}}, .brandModel = "%dH"}, "Raptor Lake-H"),
    Clean({.familyModels = {{0xB06A0}}, .brandModel = "%dU"}, "Raptor Lake-U"),
    Clean({.familyModels = {{0xB06A0}}, .brandModel = "%dP"}, "Raptor Lake-P"),
    Clean({.familyModels = {{0xB06A0}}}, "Raptor Lake-M/P"),
    // Model 0xBF: Raptor Lake-S parts built on the Alder Lake-S die.
    Clean({.familyModels = {{0xB06F0}}}, "Raptor Lake-S"),
    Clean({.familyModels = {{0xA06A0}}, .brandModel = "%dH"}, "Meteor Lake-H"),
    Clean({.familyModels = {{0xA06A0}}, .brandModel = "%dU"}, "Meteor Lake-U"),
    Clean({.familyModels = {{0xA06A0}}}, "Meteor Lake-M/P"),
    Clean({.familyModels = {{0xA06B0}}}, "Meteor Lake-N"),
    Clean({.familyModels = {{0xA06C0}}}, "Meteor Lake-S"),
    Clean({.familyModels = {{0xB06C0, 0xB06D0}}}, "Lunar Lake"),
    // Core Ultra 200U: Arrow Lake-U, model 0xB5.
    Clean({.familyModels = {{0xB0650, 0xC0650, 0xC0660}}}, "Arrow Lake"),
    Clean({.familyModels = {{0xC06C0}}}, "Panther Lake"),
};

// ---- Skylake ----
constexpr uint32_t kSkylakeModels[] = {0x406E0, 0x50650, 0x506E0};
// Without the platform id (a hypervisor hides MSR 0x17) a Xeon brand still makes the -SP
// part and an X model the -X part.
constexpr NameRow kSkylake[] = {
    Clean({.familyModels = {{0x406E0}}, .brandModel = "%dY"}, "Skylake-Y"),
    Clean({.familyModels = {{0x406E0}}, .brandModel = "%dU"}, "Skylake-U"),
    Clean({.familyModels = {{0x406E0}}, .tdp = Is(0)}, "Skylake-U/Y"),
    Clean({.familyModels = {{0x406E0}}, .tdp = Below(8)}, "Skylake-Y"),
    Clean({.familyModels = {{0x406E0}}}, "Skylake-U"),
    Clean({.familyModels = {{0x50650}}, .stepping = Below(6), .platformIds = kServerPlatforms, .isServer = kSet},
          "Skylake-SP"),
    Clean({.familyModels = {{0x50650}}, .stepping = Below(6), .platformIds = kServerPlatforms}, "Skylake-X"),
    Clean({.familyModels = {{0x50650}}, .stepping = Below(6), .isServer = kSet}, "Skylake-SP"),
    Clean({.familyModels = {{0x50650}}, .stepping = Below(6), .brandModel = "%dX"}, "Skylake-X"),
    Clean({.familyModels = {{0x50650}}, .stepping = Below(6)}, "Skylake"),
    // Steppings 10 and 11 are the third generation of Xeon Scalable.
    Clean({.familyModels = {{0x50650}}, .stepping = AtLeast(10)}, "Cooper Lake-SP"),
    Clean({.familyModels = {{0x50650}}, .isServer = kSet}, "Cascade Lake-SP"),
    Clean({.familyModels = {{0x50650}}}, "Cascade Lake-X"),
    Clean({.familyModels = {{0x506E0}}, .platformIds = kServerPlatforms, .isServer = kSet}, "Skylake-SP"),
    Clean({.familyModels = {{0x506E0}}, .platformIds = kServerPlatforms}, "Skylake-X"),
    Clean({.familyModels = {{0x506E0}}}, "Skylake"),
};

// ---- Broadwell ----
constexpr uint32_t kBroadwellModels[] = {0x306D0, 0x40670, 0x406F0, 0x50660};
// Broadwell rows for model 0x306D0 are tried in this order: a brand letter Y or U first, then the
// TDP. A TDP that reads zero gives the hedged "U/Y" name, a TDP below 8 gives Y, and everything
// else falls to U. For 0x40670, the platform-id rows come before the plain name, and the server
// flag separates EP from E.
constexpr NameRow kBroadwell[] = {
    Clean({.familyModels = {{0x306D0}}, .brandModel = "%dY"}, "Broadwell-Y"),
    Clean({.familyModels = {{0x306D0}}, .brandModel = "%dU"}, "Broadwell-U"),
    Clean({.familyModels = {{0x306D0}}, .tdp = Is(0)}, "Broadwell-U/Y"),
    Clean({.familyModels = {{0x306D0}}, .tdp = Below(8)}, "Broadwell-Y"),
    Clean({.familyModels = {{0x306D0}}}, "Broadwell-U"),
    Clean({.familyModels = {{0x40670}}, .platformIds = Platforms(2), .isServer = kSet}, "Broadwell-EP"),
    Clean({.familyModels = {{0x40670}}, .platformIds = Platforms(2)}, "Broadwell-E"),
    Clean({.familyModels = {{0x40670}}}, "Broadwell"),
    Clean({.familyModels = {{0x406F0}}, .isServer = kSet}, "Broadwell-EP"),
    Clean({.familyModels = {{0x406F0}}}, "Broadwell-E"),
    Clean({.familyModels = {{0x50660}}}, "Broadwell-DE"),
};

// ---- Haswell ----
constexpr uint32_t kHaswellModels[] = {0x306C0, 0x306F0, 0x40650, 0x40660};
// For model 0x306F0, the server-flagged row must come before the plain Haswell-E row, or every
// part of that model would be named Haswell-E. Each other model has exactly one row.
constexpr NameRow kHaswell[] = {
    Clean({.familyModels = {{0x306C0}}}, "Haswell"),
    Clean({.familyModels = {{0x306F0}}, .isServer = kSet}, "Haswell-EP/EX"),
    Clean({.familyModels = {{0x306F0}}}, "Haswell-E"),
    Clean({.familyModels = {{0x40650}}}, "Haswell-ULT"),
    Clean({.familyModels = {{0x40660}}}, "Crystal Well"),
};

// ---- Ivy Bridge ----
constexpr uint32_t kIvyBridgeModels[] = {0x306A0};
// A single row with an empty key, so every processor that reaches this table through its one model
// is named Ivy Bridge.
constexpr NameRow kIvyBridge[] = {
    Clean({}, "Ivy Bridge"),
};
// Kept as its own table so that the server model gets its own rows instead of the desktop table's
// catch-all.
constexpr uint32_t kIvyBridgeServerModels[] = {0x306E0};
// The platform-id row is tried before the server flag. A part that matches Platforms(3) and also
// carries the server flag is therefore named EN, not EP/EX. The row with an empty key catches
// whatever is left.
constexpr NameRow kIvyBridgeServer[] = {
    // The Xeon E5-2400 v2 on LGA 1356.
    Clean({.platformIds = Platforms(3)}, "Ivy Bridge-EN"),
    Clean({.isServer = kSet}, "Ivy Bridge-EP/EX"),
    Clean({}, "Ivy Bridge-E"),
};

// ---- Sandy Bridge ----
constexpr uint32_t kSandyBridgeModels[] = {0x206A0};
// Model numbers with their letters: K unlocked, S and T low power, P without graphics, M,
// QM and XM mobile. The brand spells them all.
constexpr NameRow kSandyBridge[] = {
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E3-12%d", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dXM", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dQM", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dM", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dK", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dS", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%dT", "Sandy Bridge"),
    Named({.brandContains = "i7"}, "Intel Core i7", "2%d", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%dM", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%dK", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%dS", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%dT", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%dP", "Sandy Bridge"),
    Named({.brandContains = "i5"}, "Intel Core i5", "2%d", "Sandy Bridge"),
    Named({.brandContains = "i3"}, "Intel Core i3", "2%dM", "Sandy Bridge"),
    Named({.brandContains = "i3"}, "Intel Core i3", "2%dT", "Sandy Bridge"),
    Named({.brandContains = "i3"}, "Intel Core i3", "2%d", "Sandy Bridge"),
    Named({.brandContains = "Pentium"}, "Intel Pentium", "B9%d", "Sandy Bridge"),
    Named({.brandContains = "Pentium"}, "Intel Pentium", "G6%d", "Sandy Bridge"),
    Named({.brandContains = "Pentium"}, "Intel Pentium", "G8%d", "Sandy Bridge"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "B8%d", "Sandy Bridge"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "G5%d", "Sandy Bridge"),
    Clean({}, "Sandy Bridge"),
};
// A separate model list lets FindNameTable send this signature to the server rows below rather
// than to the desktop Sandy Bridge table.
constexpr uint32_t kSandyBridgeServerModels[] = {0x206D0};
// Same order as the Ivy Bridge server table: platform id first, then the server flag, then the
// unconditional Sandy Bridge-E.
constexpr NameRow kSandyBridgeServer[] = {
    Clean({.platformIds = Platforms(3)}, "Sandy Bridge-EN"),
    Clean({.isServer = kSet}, "Sandy Bridge-EP"),
    Clean({}, "Sandy Bridge-E"),
};

// ---- Xeon Phi ----
constexpr uint32_t kXeonPhiModels[] = {0xB10, 0x50670, 0x80650};
// Each row keys on one signature from kXeonPhiModels, so the rows cannot overlap and their order
// does not matter.
constexpr NameRow kXeonPhi[] = {
    Clean({.familyModels = {{0xB10}}}, "Knights Corner"),
    Clean({.familyModels = {{0x50670}}}, "Knights Landing"),
    // Model 0x85 is Knights Mill; Knights Hill never shipped.
    Clean({.familyModels = {{0x80650}}}, "Knights Mill"),
};

// ---- Westmere ----
constexpr uint32_t kWestmereModels[] = {0x20650, 0x206C0};
// The 32 nm Core i3/i5/i7: Arrandale is the mobile die, whose brand spells the model's letter
// in front ("i5 CPU       M 520": the 520M; "U 520": the 520UM; "L 640": the 640LM).
constexpr NameRow kWestmere[] = {
    Named({.familyModels = {{0x20650}}, .brandContains = "Xeon"}, "Intel Xeon", "L34%d", "Clarkdale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i7"}, "Intel Core i7", "%dM", "Arrandale"),
    Spelled(Named({.familyModels = {{0x20650}}, .brandContains = "i7"}, "Intel Core i7", "%dU", "Arrandale"), "", "M"),
    Spelled(Named({.familyModels = {{0x20650}}, .brandContains = "i7"}, "Intel Core i7", "%dL", "Arrandale"), "", "M"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i5"}, "Intel Core i5", "%dM", "Arrandale"),
    Spelled(Named({.familyModels = {{0x20650}}, .brandContains = "i5"}, "Intel Core i5", "%dU", "Arrandale"), "", "M"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i3"}, "Intel Core i3", "%dM", "Arrandale"),
    Spelled(Named({.familyModels = {{0x20650}}, .brandContains = "i3"}, "Intel Core i3", "%dU", "Arrandale"), "", "M"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Pentium"}, "Intel Pentium", "P6%d", "Arrandale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Pentium"}, "Intel Pentium", "U5%d", "Arrandale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Celeron"}, "Intel Celeron", "P4%d", "Arrandale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Celeron"}, "Intel Celeron", "U3%d", "Arrandale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i5"}, "Intel Core i5", "6%dK", "Clarkdale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i5"}, "Intel Core i5", "6%d", "Clarkdale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "i3"}, "Intel Core i3", "5%d", "Clarkdale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Pentium"}, "Intel Pentium", "G6%d", "Clarkdale"),
    Named({.familyModels = {{0x20650}}, .brandContains = "Celeron"}, "Intel Celeron", "G1%d", "Clarkdale"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "Xeon"}, "Intel Xeon", "W36%d", "Gulftown"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "Xeon"}, "Intel Xeon", "X56%d", "Westmere-EP"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "Xeon"}, "Intel Xeon", "E56%d", "Westmere-EP"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "Xeon"}, "Intel Xeon", "L56%d", "Westmere-EP"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "Xeon"}, "Intel Xeon", "L36%d", "Westmere-EP"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "i7"}, "Intel Core i7", "9%dX", "Gulftown"),
    Named({.familyModels = {{0x206C0}}, .brandContains = "i7"}, "Intel Core i7", "9%d", "Gulftown"),
};
// A one-model table, so its rows need no familyModels key.
constexpr uint32_t kWestmereExModels[] = {0x206F0};
// A brand containing "E7-" is named by its cleaned brand. Otherwise the Named row with the literal
// model "E7 series" matches with no brand key, and ModelNumberOf returns that literal text
// unchanged.
constexpr NameRow kWestmereEx[] = {
    Clean({.brandModel = "E7-"}, "Westmere-EX"),
    Named({}, "Intel Xeon", "E7 series", "Westmere-EX"),
};

// ---- Nehalem ----
constexpr uint32_t kNehalemExModels[] = {0x206E0};
// The four fixed parts each carry an explicit brandModel, because a literal model adds no brand
// key by itself. X7550 and X6550 share one combined model string. The last three rows use patterns
// whose brand keys come from Named. The code name is null in every row.
constexpr NameRow kNehalemEx[] = {
    Named({.brandModel = "X7560"}, "Intel Xeon", "X7560", nullptr),
    Named({.brandModel = "X7550"}, "Intel Xeon", "X7550 / X6550", nullptr),
    Named({.brandModel = "X6550"}, "Intel Xeon", "X7550 / X6550", nullptr),
    Named({.brandModel = "L7555"}, "Intel Xeon", "L7555", nullptr),
    Named({}, "Intel Xeon", "X75%d0", nullptr),
    Named({}, "Intel Xeon", "E75%d0", nullptr),
    Named({}, "Intel Xeon", "E65%d0", nullptr),
};
// Lynnfield desktops and Clarksfield mobiles share this single model, so the rows below tell them
// apart by brand text.
constexpr uint32_t kLynnfieldModels[] = {0x106E0};
// Clarksfield brands spell the mobile letter in front of the number ("i7 CPU       Q 720"):
// the 720QM, the 920XM.
constexpr NameRow kLynnfield[] = {
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X34%d", "Lynnfield"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L34%d", "Lynnfield"),
    Spelled(Named({.brandContains = "i7"}, "Intel Core i7", "%dX", "Clarksfield"), "", "M"),
    Spelled(Named({.brandContains = "i7"}, "Intel Core i7", "%dQ", "Clarksfield"), "", "M"),
    Named({.brandContains = "i7"}, "Intel Core i7", "8%dK", "Lynnfield"),
    Named({.brandContains = "i7"}, "Intel Core i7", "8%dS", "Lynnfield"),
    Named({.brandContains = "i7"}, "Intel Core i7", "8%d", "Lynnfield"),
    Named({.brandContains = "i5"}, "Intel Core i5", "7%dS", "Lynnfield"),
    Named({.brandContains = "i5"}, "Intel Core i5", "7%d", "Lynnfield"),
};
// A single model shared by the Bloomfield desktop and the Gainestown server parts.
constexpr uint32_t kBloomfieldModels[] = {0x106A0};
// Xeon rows come first, because the i7 row's pattern "9%d" is tested only after the brand's "i7"
// check. The Xeon W35%d parts are Bloomfield, and the other Xeon series are Gainestown.
constexpr NameRow kBloomfield[] = {
    Named({.brandContains = "Xeon"}, "Intel Xeon", "W35%d", "Bloomfield"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "W55%d", "Gainestown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X55%d", "Gainestown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E55%d", "Gainestown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L55%d", "Gainestown"),
    Named({.brandContains = "i7"}, "Intel Core i7", "9%d", "Bloomfield"),
};

// ---- Atom ----
constexpr uint32_t kAtomModels[] = {
    0x106C0, 0x20660, 0x20670, 0x30650, 0x30660, 0x30670, 0x406A0, 0x406C0, 0x406D0, 0x506A0, 0x506C0,
    0x506D0, 0x506F0, 0x60650, 0x606E0, 0x706A0, 0x80660, 0x806A0, 0x90660, 0x906C0, 0xA06F0, 0xB0660,
};
// Pineview is stepping 10 of model 0x1C; the Atom C2000 of model 0x4D is Rangeley when its
// model number ends in 8 (communications parts) and Avoton otherwise; on model 0x4C the Atom
// x5/x7-Z8000 are Cherry Trail and the Celeron, Pentium and Atom E8000 parts Braswell.
constexpr NameRow kAtom[] = {
    Named({.familyModels = {{0x106C0}}, .stepping = Is(10)}, "Intel Atom", "D4%d", "Pineview"),
    Named({.familyModels = {{0x106C0}}, .stepping = Is(10)}, "Intel Atom", "D5%d", "Pineview"),
    Named({.familyModels = {{0x106C0}}, .stepping = Is(10)}, "Intel Atom", "N4%d", "Pineview"),
    Named({.familyModels = {{0x106C0}}, .stepping = Is(10)}, "Intel Atom", "N5%d", "Pineview"),
    Named({.familyModels = {{0x106C0}}}, "Intel Atom", "Z5%d", "Silverthorne"),
    Named({.familyModels = {{0x106C0}}}, "Intel Atom", "3%d", "Diamondville DC"),
    Named({.familyModels = {{0x106C0}}}, "Intel Atom", "N2%d", "Diamondville"),
    Named({.familyModels = {{0x106C0}}}, "Intel Atom", "2%d", "Diamondville"),
    // Model 0x26 holds the Z6xx tablet parts (Lincroft) and the E6xx embedded ones.
    Named({.familyModels = {{0x20660}}}, "Intel Atom", "Z6%d", "Lincroft"),
    Named({.familyModels = {{0x20660}}}, "Intel Atom", "E6%d", "Tunnel Creek"),
    Named({.familyModels = {{0x20660}}}, "Intel Atom", nullptr, "Tunnel Creek"),
    Clean({.familyModels = {{0x20670}}}, "Penwell"),
    Clean({.familyModels = {{0x30650}}}, "Saltwell"),
    Clean({.familyModels = {{0x30660}}}, "Cedarview"),
    Clean({.familyModels = {{0x30670}}}, "Bay Trail"),
    Clean({.familyModels = {{0x406C0}}, .brandModel = "Z8%d"}, "Cherry Trail"),
    Clean({.familyModels = {{0x406C0}}, .brandModel = "N3%d"}, "Braswell"),
    Clean({.familyModels = {{0x406C0}}, .brandModel = "J3%d"}, "Braswell"),
    Clean({.familyModels = {{0x406C0}}, .brandModel = "E8%d"}, "Braswell"),
    Clean({.familyModels = {{0x406C0}}, .platformIds = Platforms(0)}, "Braswell"),
    Clean({.familyModels = {{0x406C0}}}, "Cherry Trail"),
    Clean({.familyModels = {{0x406D0}}, .brandModel = "C2%d8"}, "Rangeley"),
    Clean({.familyModels = {{0x406D0}}}, "Avoton"),
    Clean({.familyModels = {{0x506C0}}}, "Apollo Lake"),
    Clean({.familyModels = {{0x506F0}}}, "Denverton"),
    Clean({.familyModels = {{0x706A0}}}, "Gemini Lake"),
    Clean({.familyModels = {{0x80660}}}, "Jacobsville"),
    Clean({.familyModels = {{0x806A0}}}, "Lakefield"),
    Clean({.familyModels = {{0x90660}}}, "Elkhart Lake"),
    Clean({.familyModels = {{0x906C0}}}, "Jasper Lake"),
};

// ---- Core 2 generations ----
constexpr uint32_t kDunningtonModels[] = {0x106D0};
// Rows that need at least six cores are tried before the quad-core rows with the same pattern. A
// four-core E74x0 therefore misses the first rows and is named Dunnington QC. The two null-model
// rows at the end name the processor by core count alone, with no model number.
constexpr NameRow kDunnington[] = {
    Named({.coresPerPackage = AtLeast(6)}, "Intel Xeon", "X74%d0", "Dunnington"),
    Named({.coresPerPackage = AtLeast(6)}, "Intel Xeon", "E74%d0", "Dunnington"),
    Named({.coresPerPackage = AtLeast(6)}, "Intel Xeon", "L74%d0", "Dunnington"),
    Named({}, "Intel Xeon", "E74%d0", "Dunnington QC"),
    Named({}, "Intel Xeon", "L74%d0", "Dunnington QC"),
    Named({.coresPerPackage = AtLeast(6)}, "Intel Xeon", nullptr, "Dunnington"),
    Named({}, "Intel Xeon", nullptr, "Dunnington QC"),
};
// A single model holds all the Penryn-class dies, so the rows below carry the whole distinction.
constexpr uint32_t kPenrynModels[] = {0x10670};
// The model number's letter says desktop or mobile (E, Q, QX desktop; T, P, L, SU, SL, SP,
// X mobile, and the mobile quads Q9000 and Q9100); the level-2 size of leaf 4 (per die) tells
// the Yorkfield quads apart. The quad Extreme spells itself "X9650" in its brand.
constexpr NameRow kPenryn[] = {
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "X54%d", "Harpertown"),
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "E54%d", "Harpertown"),
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "L54%d", "Harpertown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X33%d", "Yorkfield"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L33%d", "Yorkfield"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X52%d", "Wolfdale-DP"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E52%d", "Wolfdale-DP"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L52%d", "Wolfdale-DP"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E31%d", "Wolfdale"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L31%d", "Wolfdale"),
    Spelled(Named({.coresPerPackage = AtLeast(4), .brandContains = "Extreme"}, "Intel Core 2 Extreme", "X9%d",
                  "Yorkfield"), "Q", ""),
    Named({.brandContains = "Extreme"}, "Intel Core 2 Extreme", "QX9%d", "Yorkfield"),
    Named({.brandContains = "Extreme"}, "Intel Core 2 Extreme", "X9%d", "Penryn"),
    Named({.brandContains = "Quad", .brandModel = "Q9000"}, "Intel Core 2 Quad", "Q9000", "Penryn QC"),
    Named({.brandContains = "Quad", .brandModel = "Q9100"}, "Intel Core 2 Quad", "Q9100", "Penryn QC"),
    Named({.l2CacheKb = AtLeast(6144), .brandContains = "Quad"}, "Intel Core 2 Quad", "Q9%d", "Yorkfield"),
    Named({.l2CacheKb = AtLeast(3072), .brandContains = "Quad"}, "Intel Core 2 Quad", "Q9%d", "Yorkfield-6M"),
    Named({.brandContains = "Quad"}, "Intel Core 2 Quad", "Q8%d", "Yorkfield-4M"),
    Named({.brandContains = "Quad"}, "Intel Core 2 Quad", "Q9%d", "Yorkfield"),
    // The single-core parts are Penryn-L; the Core 2 Solo brand leaves the S of SU3500 out.
    Named({.brandContains = "Solo"}, "Intel Core 2 Solo", "SU3%d", "Penryn-L"),
    Spelled(Named({.brandContains = "Solo"}, "Intel Core 2 Solo", "U3%d", "Penryn-L"), "S", ""),
    Named({.coresPerPackage = Is(1), .brandContains = "Celeron"}, "Intel Celeron", "9%d", "Penryn-L"),
    Named({.coresPerPackage = Is(1), .brandContains = "Celeron"}, "Intel Celeron", "7%d", "Penryn-L"),
    Named({.coresPerPackage = Is(1), .brandContains = "Pentium"}, "Intel Pentium", "SU2%d", "Penryn-L"),
    Named({.l2CacheKb = AtLeast(6144), .brandContains = "Duo"}, "Intel Core 2 Duo", "T9%d", "Penryn"),
    Named({.l2CacheKb = AtLeast(6144), .brandContains = "Duo"}, "Intel Core 2 Duo", "P9%d", "Penryn"),
    Named({.l2CacheKb = AtLeast(6144), .brandContains = "Duo"}, "Intel Core 2 Duo", "SP9%d", "Penryn"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "T9%d", "Penryn"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "P9%d", "Penryn"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "SP9%d", "Penryn"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "SL9%d", "Penryn"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "T8%d", "Penryn-3M"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "P8%d", "Penryn-3M"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "P7%d", "Penryn-3M"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "T6%d", "Penryn-3M"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "SU9%d", "Penryn-3M"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "SU7%d", "Penryn-3M"),
    // The 45 nm desktop duals with 3 MB or less (Core 2 Duo E7000, Pentium E5000/E6000, Celeron
    // E3000) are one die, whatever part of its cache is enabled: Intel's specification updates
    // give them the same steppings, M0 and R0, where the 6 MB die has C0 and E0.
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "E8%d", "Wolfdale"),
    Named({.brandContains = "Duo"}, "Intel Core 2 Duo", "E7%d", "Wolfdale-3M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "T4%d", "Penryn-3M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "SU4%d", "Penryn-3M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "E2%d", "Wolfdale-3M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "E5%d", "Wolfdale-3M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "E6%d", "Wolfdale-3M"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "T3%d", "Penryn-3M"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "SU2%d", "Penryn-3M"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "E3%d", "Wolfdale-3M"),
};
// The single-core 65 nm parts on their own model.
constexpr uint32_t kConroeLModels[] = {0x10660};
// The single-core 65 nm parts: Celeron 4x0 (desktop), Celeron M 5x0 and Core 2 Solo U2x00
// (mobile).
constexpr NameRow kConroeL[] = {
    Named({.brandContains = "Solo"}, "Intel Core 2 Solo", "U2%d", "Merom-L"),
    Named({.brandContains = "Celeron(R) M"}, "Intel Celeron M", "5%d", "Merom-L"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "5%d", "Merom-L"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "4%d", "Conroe-L"),
    Named({.mobile = kSet}, "Intel Celeron", nullptr, "Merom-L"),
    Named({}, "Intel Celeron", nullptr, "Conroe-L"),
};
// The original Core 2 model, whose rows sort its many dies by brand, cache size and stepping.
constexpr uint32_t kCore2Models[] = {0x6F0};
// The first Core 2 brands give the desktop model without its E and without "Duo"
// ("Core(TM)2 CPU          6600": the E6600). A desktop dual core with 4 MB of level 2 is
// Conroe; with 2 MB or less it is the Allendale die at steppings 2 (L2) and 13 (M0), else a
// Conroe with half its cache (Conroe-2M). The mobile letters (T, L, U, X7) name Merom.
constexpr NameRow kCore2[] = {
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "X73%d", "Tigerton"),
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "E73%d", "Tigerton"),
    Named({.coresPerPackage = AtLeast(4), .brandContains = "Xeon"}, "Intel Xeon", "L73%d", "Tigerton"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E72%d", "Tigerton DC"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X53%d", "Clovertown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E53%d", "Clovertown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "L53%d", "Clovertown"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "X32%d", "Kentsfield"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "51%d", "Woodcrest"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "30%d", "Conroe"),
    Named({.brandContains = "Xeon"}, "Intel Xeon", "E30%d", "Conroe"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Extreme", "QX6%d", "Kentsfield"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Extreme", "X7%d", "Merom"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Extreme", "X6%d", "Conroe"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Quad", "Q6%d", "Kentsfield"),
    Named({.l2CacheKb = AtLeast(4096), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "T7%d", "Merom"),
    Named({.l2CacheKb = AtLeast(4096), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "L7%d", "Merom"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "T7%d", "Merom-2M"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "L7%d", "Merom-2M"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "T5%d", "Merom-2M"),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "U7%d", "Merom-2M"),
    Named({.l2CacheKb = AtLeast(4096), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "E6%d", "Conroe"),
    Spelled(Named({.l2CacheKb = AtLeast(4096), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "6%d", "Conroe"),
            "E", ""),
    Named({.stepping = Is(2), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "E%d", "Allendale"),
    Named({.stepping = Is(13), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "E%d", "Allendale"),
    Spelled(Named({.stepping = Is(2), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "4%d", "Allendale"), "E",
            ""),
    Spelled(Named({.stepping = Is(2), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "6%d", "Allendale"), "E",
            ""),
    Spelled(Named({.stepping = Is(13), .brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "4%d", "Allendale"),
            "E", ""),
    Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "E%d", "Conroe-2M"),
    Spelled(Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "6%d", "Conroe-2M"), "E", ""),
    Spelled(Named({.brandContains = "Core(TM)2"}, "Intel Core 2 Duo", "4%d", "Conroe-2M"), "E", ""),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "T2%d", "Merom-2M"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "T3%d", "Merom-2M"),
    Named({.stepping = Is(13), .brandContains = "Pentium"}, "Intel Pentium Dual-Core", "E2%d", "Allendale"),
    Named({.brandContains = "Pentium"}, "Intel Pentium Dual-Core", "E2%d", "Conroe-2M"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "T1%d", "Merom-2M"),
    Named({.stepping = Is(13), .brandContains = "Celeron"}, "Intel Celeron", "E1%d", "Allendale"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "E1%d", "Conroe-2M"),
};
// The Yonah model.
constexpr uint32_t kCoreModels[] = {0x6E0};
// Yonah: the model number says Duo (T2, L2, U2) or Solo (T1, U1); the Celeron M 4x0 is a
// single-core Yonah too. Without a model number, the core count decides.
constexpr NameRow kCore[] = {
    Named({.brandContains = "Celeron"}, "Intel Celeron M", "4%d", "Yonah SC"),
    Named({.brandContains = "Celeron"}, "Intel Celeron", "2%d", "Yonah SC"),
    // The Pentium Dual-Core T2060, T2080 and T2130 spell their brand as the Core Duo does; they
    // have 1 MB of level 2, the Core Duo 2 MB.
    Named({.l2CacheKb = Below(2048)}, "Intel Pentium Dual-Core", "T2%d", "Yonah DC"),
    Named({}, "Intel Core Duo", "T2%d", "Yonah DC"),
    Named({}, "Intel Core Duo", "L2%d", "Yonah DC"),
    Named({}, "Intel Core Duo", "U2%d", "Yonah DC"),
    Named({}, "Intel Core Solo", "T1%d", "Yonah SC"),
    Named({}, "Intel Core Solo", "U1%d", "Yonah SC"),
    Named({.coresPerPackage = AtLeast(2)}, "Intel Core Duo", nullptr, "Yonah DC"),
    Named({}, "Intel Core Solo", nullptr, "Yonah SC"),
};

// ---- P6 and earlier ----
constexpr uint32_t kPentiumMModels[] = {0x690, 0x6D0};
// For 0x690, a Celeron brand wins first, then a level 2 below 1024 KB gives Banias-512K, then
// plain Banias. For 0x6D0, Celeron parts are split by cache into Dothan-512K and Dothan-1M, and
// non-Celeron parts with a small cache are Shelton. No row has a model number, so ModelNumberOf
// returns empty for all of them.
constexpr NameRow kPentiumM[] = {
    Named({.familyModels = {{0x690}}, .brandContains = "Celeron"}, "Intel Celeron M", nullptr, "Banias-512K"),
    Named({.familyModels = {{0x690}}, .l2CacheKb = Below(1024)}, "Intel Pentium M", nullptr, "Banias-512K"),
    Named({.familyModels = {{0x690}}}, "Intel Pentium M", nullptr, "Banias"),
    Named({.familyModels = {{0x6D0}}, .l2CacheKb = Below(1024), .brandContains = "Celeron"}, "Intel Celeron M",
          nullptr, "Dothan-512K"),
    Named({.familyModels = {{0x6D0}}, .brandContains = "Celeron"}, "Intel Celeron M", nullptr, "Dothan-1M"),
    Named({.familyModels = {{0x6D0}}, .l2CacheKb = Below(1024)}, "Intel Pentium M", nullptr, "Shelton"),
    Named({.familyModels = {{0x6D0}}}, "Intel Pentium M", nullptr, "Dothan"),
};
// The tables from here down carry the mobile flag in kTables, so their names get the "Mobile "
// prefix.
constexpr uint32_t kPentiumIIIModels[] = {0x670, 0x680, 0x6A0, 0x6B0};
// Within each model, the server flag comes first. For 0x680, a level 2 below 256 KB comes next and
// names a Celeron. For 0x6B0, at least 512 KB names the III-S. Model 0x6A0 is always the Xeon.
constexpr NameRow kPentiumIII[] = {
    Named({.familyModels = {{0x670}}, .isServer = kSet}, "Intel Pentium III Xeon", nullptr, "Tanner"),
    Named({.familyModels = {{0x670}}}, "Intel Pentium III", nullptr, "Katmai"),
    Named({.familyModels = {{0x680}}, .isServer = kSet}, "Intel Pentium III Xeon", nullptr, "Cascades"),
    Named({.familyModels = {{0x680}}, .l2CacheKb = Below(256)}, "Intel Celeron", nullptr, "Coppermine"),
    Named({.familyModels = {{0x680}}}, "Intel Pentium III", nullptr, "Coppermine"),
    Named({.familyModels = {{0x6A0}}}, "Intel Pentium III Xeon", nullptr, "Cascades"),
    Named({.familyModels = {{0x6B0}}, .l2CacheKb = AtLeast(512)}, "Intel Pentium III-S", nullptr, "Tualatin"),
    Named({.familyModels = {{0x6B0}}}, "Intel Pentium III", nullptr, "Tualatin"),
};
// Pentium II models, each matched exactly against familyModel.
constexpr uint32_t kPentiumIIModels[] = {0x630, 0x650, 0x660};
// For 0x650, a level 2 of exactly zero KB gives Covington. This test must come after the server
// flag and before the Deschutes row, which has no key beyond the model and so catches everything
// else.
constexpr NameRow kPentiumII[] = {
    Named({.familyModels = {{0x630}}}, "Intel Pentium II", nullptr, "Klamath"),
    Named({.familyModels = {{0x650}}, .isServer = kSet}, "Intel Pentium II Xeon", nullptr, "Drake"),
    Named({.familyModels = {{0x650}}, .l2CacheKb = Is(0)}, "Intel Celeron", nullptr, "Covington"),
    Named({.familyModels = {{0x650}}}, "Intel Pentium II", nullptr, "Deschutes"),
    // The Mobile Pentium II PE shares the Mendocino core with 256 KB of level 2 on the die.
    Named({.familyModels = {{0x660}}, .l2CacheKb = AtLeast(256)}, "Intel Pentium II", nullptr, "Dixon"),
    Named({.familyModels = {{0x660}}}, "Intel Celeron 'A'", nullptr, "Mendocino"),
};
// A single model and a single row. Every match is named by family alone, with no model number or
// code name.
constexpr uint32_t kPentiumProModels[] = {0x610};
// The key is empty, so any processor that reaches this table matches.
constexpr NameRow kPentiumPro[] = {
    Named({}, "Intel Pentium Pro", nullptr, nullptr),
};
// Reached through family 5, not through a model list. For 0x520, stepping 11 or above gives P54CS.
// Any family-5 model not listed falls to the last row as a plain Pentium.
constexpr NameRow kPentium[] = {
    Named({.familyModels = {{0x510}}}, "Intel Pentium", nullptr, nullptr),
    Named({.familyModels = {{0x520}}, .stepping = AtLeast(11)}, "Intel Pentium", nullptr, "P54CS"),
    Named({.familyModels = {{0x520}}}, "Intel Pentium", nullptr, "P54C"),
    Named({.familyModels = {{0x530}}}, "OverDrive", nullptr, nullptr),
    Named({.familyModels = {{0x540}}}, "Intel Pentium MMX", nullptr, "P55C"),
    Named({.familyModels = {{0x570}}}, "Intel Pentium", nullptr, "P54CS"),
    Named({.familyModels = {{0x580}}}, "Intel Pentium MMX", nullptr, "Tillamook"),
    Named({}, "Intel Pentium", nullptr, nullptr),
};
// Reached through family 4. The one row with an empty key names every 486 alike.
constexpr NameRow k486[] = {
    Named({}, "Intel 486", nullptr, nullptr),
};
// Reached through family 15. Within each model group, server rows are tried before desktop ones.
// Among servers, level 3, an "MP" brand with no level 3, core count and then level 2 size are
// tested in that order. For 0xF30/0xF40 desktops, core count comes before the Celeron and Extreme
// brands. Other models fall to the last row.
constexpr NameRow kNetBurst[] = {
    Named({.familyModels = {{0xF00, 0xF10}}, .isServer = kSet}, "Intel Xeon", nullptr, "Foster"),
    Named({.familyModels = {{0xF00, 0xF10}}, .brandContains = "Celeron"}, "Intel Celeron", nullptr, "Willamette"),
    Named({.familyModels = {{0xF00, 0xF10}}}, "Intel Pentium 4", nullptr, "Willamette"),
    Named({.familyModels = {{0xF20}}, .isServer = kSet, .l3CacheKb = AtLeast(1)}, "Intel Xeon", nullptr, "Gallatin"),
    Named({.familyModels = {{0xF20}}, .isServer = kSet}, "Intel Xeon", nullptr, "Prestonia"),
    Named({.familyModels = {{0xF20}}, .l3CacheKb = AtLeast(1)}, "Intel Pentium 4 EE", nullptr, "Gallatin"),
    Named({.familyModels = {{0xF20}}, .brandContains = "Celeron"}, "Intel Celeron", nullptr, "Northwood"),
    Named({.familyModels = {{0xF20}}, .mobile = kSet}, "Intel Pentium 4-M", nullptr, "Northwood"),
    Named({.familyModels = {{0xF20}}}, "Intel Pentium 4", nullptr, "Northwood"),
    Named({.familyModels = {{0xF30, 0xF40}}, .isServer = kSet, .l3CacheKb = AtLeast(1)}, "Intel Xeon", nullptr,
          "Potomac"),
    // The Xeon MP without level 3 (its brand says "MP").
    Named({.familyModels = {{0xF30, 0xF40}}, .isServer = kSet, .l3CacheKb = Is(0), .brandContains = "MP"},
          "Intel Xeon MP", nullptr, "Cranford"),
    Named({.familyModels = {{0xF30, 0xF40}}, .isServer = kSet, .coresPerPackage = AtLeast(2)}, "Intel Xeon",
          nullptr, "Paxville"),
    Named({.familyModels = {{0xF30, 0xF40}}, .isServer = kSet, .l2CacheKb = AtLeast(2048)}, "Intel Xeon",
          nullptr, "Irwindale"),
    Named({.familyModels = {{0xF30, 0xF40}}, .isServer = kSet}, "Intel Xeon", nullptr, "Nocona"),
    Named({.familyModels = {{0xF30, 0xF40}}, .coresPerPackage = AtLeast(2), .brandContains = "Extreme"},
          "Intel Pentium D EE", nullptr, "Smithfield"),
    Named({.familyModels = {{0xF30, 0xF40}}, .coresPerPackage = AtLeast(2)}, "Intel Pentium D", nullptr,
          "Smithfield"),
    Named({.familyModels = {{0xF30, 0xF40}}, .brandContains = "Celeron"}, "Intel Celeron D", nullptr, "Prescott"),
    Named({.familyModels = {{0xF30, 0xF40}}, .brandContains = "Extreme"}, "Intel Pentium 4 EE", nullptr,
          "Prescott-2M"),
    Named({.familyModels = {{0xF30, 0xF40}}, .l2CacheKb = AtLeast(2048)}, "Intel Pentium 4", nullptr,
          "Prescott-2M"),
    Named({.familyModels = {{0xF30, 0xF40}}}, "Intel Pentium 4", nullptr, "Prescott"),
    Named({.familyModels = {{0xF60}}, .isServer = kSet, .l3CacheKb = AtLeast(1)}, "Intel Xeon", nullptr, "Tulsa"),
    Named({.familyModels = {{0xF60}}, .isServer = kSet}, "Intel Xeon", nullptr, "Dempsey"),
    Named({.familyModels = {{0xF60}}, .coresPerPackage = AtLeast(2), .brandContains = "Extreme"},
          "Intel Pentium D EE", nullptr, "Presler"),
    Named({.familyModels = {{0xF60}}, .coresPerPackage = AtLeast(2)}, "Intel Pentium D", nullptr, "Presler"),
    Named({.familyModels = {{0xF60}}, .brandContains = "Celeron"}, "Intel Celeron D", nullptr, "Cedar Mill"),
    Named({.familyModels = {{0xF60}}}, "Intel Pentium 4", nullptr, "Cedar Mill"),
    Named({}, "Genuine Intel Processor", nullptr, nullptr),
};

// Family numbers as FamilyOf returns them. A table whose family field is nonzero is chosen by
// family instead of by a model list.
constexpr uint32_t kFamily486 = 4;
// Compared with FamilyOf(signatureRaw) when the Pentium table is considered.
constexpr uint32_t kFamilyPentium = 5;
// The NetBurst table also needs IsNetBurstModel to accept the model, because family-15 signatures
// are never below 0x6E0.
constexpr uint32_t kFamilyNetBurst = 15;

// Generation tables name processors by their own code names; the P6 and earlier tables put
// "Mobile " before a mobile processor's name.
constexpr NameTable kTables[] = {
    {"Kaby Lake and later", kKabyLakeModels, 0, false, kKabyLake},
    {"Skylake", kSkylakeModels, 0, false, kSkylake},
    {"Broadwell", kBroadwellModels, 0, false, kBroadwell},
    {"Haswell", kHaswellModels, 0, false, kHaswell},
    {"Ivy Bridge", kIvyBridgeModels, 0, false, kIvyBridge},
    {"Ivy Bridge server", kIvyBridgeServerModels, 0, false, kIvyBridgeServer},
    {"Sandy Bridge", kSandyBridgeModels, 0, false, kSandyBridge},
    {"Sandy Bridge server", kSandyBridgeServerModels, 0, false, kSandyBridgeServer},
    {"Xeon Phi", kXeonPhiModels, 0, false, kXeonPhi},
    {"Westmere", kWestmereModels, 0, false, kWestmere},
    {"Westmere-EX", kWestmereExModels, 0, false, kWestmereEx},
    {"Nehalem-EX", kNehalemExModels, 0, false, kNehalemEx},
    {"Lynnfield and Clarksfield", kLynnfieldModels, 0, false, kLynnfield},
    {"Bloomfield and Gainestown", kBloomfieldModels, 0, false, kBloomfield},
    {"Atom", kAtomModels, 0, false, kAtom},
    {"Dunnington", kDunningtonModels, 0, false, kDunnington},
    {"Penryn", kPenrynModels, 0, false, kPenryn},
    {"Core 2 (65 nm, single core class)", kConroeLModels, 0, false, kConroeL},
    {"Core 2", kCore2Models, 0, false, kCore2},
    {"Core", kCoreModels, 0, false, kCore},
    {"Pentium M", kPentiumMModels, 0, true, kPentiumM},
    {"Pentium III", kPentiumIIIModels, 0, true, kPentiumIII},
    {"Pentium II", kPentiumIIModels, 0, true, kPentiumII},
    {"Pentium Pro", kPentiumProModels, 0, true, kPentiumPro},
    {"Pentium", {}, kFamilyPentium, true, kPentium},
    {"486", {}, kFamily486, true, k486},
    {"NetBurst", {}, kFamilyNetBurst, true, kNetBurst},
};

// Takes bits 8 to 11 of the CPUID signature, the base family field. For example, 0x52C gives 5 and
// 0xF29 gives 15. Extended family bits are not included.
constexpr uint32_t FamilyOf(uint32_t signatureRaw) { return (signatureRaw >> 8) & 0xF; }

}  // namespace

// Returns the first table in kTables that claims the processor, either by its family or by an
// exact familyModel entry. Returns null when no table claims it. familyModel is compared as given,
// in the same form as the list entries, such as 0x806E0.
const NameTable* FindNameTable(uint32_t signatureRaw, uint32_t familyModel) {
    // Tables are searched in the declared order, so a table earlier in kTables wins if two tables
    // could both claim a signature.
    for (const NameTable& table : kTables) {
        // Whole families are named only below the Core generation and for NetBurst.
        const bool inFamily = table.family != 0 && table.family == FamilyOf(signatureRaw) &&
                              (signatureRaw < 0x6E0 || IsNetBurstModel(familyModel));
        // Family tables have empty model lists, so std::find over them always reaches end().
        // Model-list tables have family 0, so inFamily is false for them. For example, raw 0x52C
        // gives family 5 and is below 0x6E0, so it selects the Pentium table.
        if (inFamily || std::find(table.familyModels.begin(), table.familyModels.end(), familyModel) !=
                            table.familyModels.end()) {
            // The pointer is into the static array kTables, so it stays valid for the whole
            // program run.
            return &table;
        }
    }
    // Nothing matched, such as a family-6 signature at or above 0x6E0 whose familyModel appears in
    // no list.
    return nullptr;
}

// Builds the model-number text to show for a matched row from the row's pattern and the brand
// string. An empty string means there is no number to show.
std::string ModelNumberOf(const NameRow& row, const char* brand) {
    // Rows built by Clean, and Named rows with a null model, have no model text.
    if (row.model == nullptr) {
        return {};
    }
    // A literal model such as "X7560" or "E7 series" is returned as written, without looking at
    // the brand.
    if (!HasNumberField(row.model)) {
        return row.model;
    }
    // Filled by FindModelNumber from the part of the brand that the pattern matches.
    std::string number;
    // If the brand holds nothing matching the pattern, the result is empty rather than a partial
    // string.
    if (!FindModelNumber(brand, row.model, &number)) {
        return {};
    }
    // Adds the prefix and suffix set by Spelled, with a null treated as empty. For example, the
    // Core 2 row with prefix "E" and pattern "6%d" turns the brand's "6600" into E6600. The first
    // operand is a const char*, and adding a std::string to it yields a std::string.
    return (row.modelPrefix != nullptr ? row.modelPrefix : "") + number +
           (row.modelSuffix != nullptr ? row.modelSuffix : "");
}

// Exposes the same array, in the same order, that FindNameTable searches.
std::span<const NameTable> NameTables() { return kTables; }

}  // namespace ardentis::intel
