/*
 * Names Zen processors by table lookup: each query walks an ordered list of rows and returns the
 * first row whose key and, where the row limits it, package type match, or an empty text or 0.
 * Code names try brand-specific rows first, then rows by key and package type, then a generation
 * taken from the family's model ranges. Platform looks up the group holding the key and then that
 * group's socket for the package type. Lithography and the TDP source depend on the key alone.
 */
#include "amd/amd_zen_identification.h"

#include "amd/amd_package_types.h"
#include "engine/intel_brand_text.h"

#include <algorithm>
#include <vector>

namespace {

// One name for a set of keys, limited to the package types in the mask.
struct TextRow {
    std::vector<uint32_t> keys;
    AmdPackageTypes packageTypes;
    const char* text;
};

// A mask that any package type passes; P narrows a row to one type.
constexpr AmdPackageTypes kAny = kAnyPackageType;
constexpr AmdPackageTypes P(int type) { return PackageType(type); }
// Every known package type but one.
constexpr AmdPackageTypes KnownBut(int type) { return kKnownPackageTypes & ~PackageType(type); }

// Rows are tried in order; the first whose key and package type match wins.
std::string Lookup(const std::vector<TextRow>& rows, uint32_t key, int64_t packageType) {
    // Order decides between rows sharing a key, so a narrower package mask must come before a kAny
    // row for the same key.
    for (const TextRow& row : rows) {
        if (PackageTypeIn(row.packageTypes, packageType) && std::ranges::find(row.keys, key) != row.keys.end()) {
            return row.text;
        }
    }
    // No row matched: the empty string, which callers treat as "unknown".
    return {};
}

// A code name the brand string gives within a die: its text and model number pattern (null:
// any).
struct BrandRow {
    // Keys are signatures without stepping, as in the other code-name rows.
    std::vector<uint32_t> keys;
    AmdPackageTypes packageTypes;
    // Substring the brand string must contain; null skips this test.
    const char* brand;
    // Pattern passed to FindModelNumber; null skips this test.
    const char* model;
    const char* text;
};

// Tried before the rows by key and package alone.
const std::vector<BrandRow>& BrandCodenameRows() {
    // Each of these needs the brand to match; with no brand match, the same key falls through to
    // CodenameRows, for example 0xA50F00 to Cezanne and 0xAA0F00 to Bergamo.
    static const std::vector<BrandRow> rows = {
        // The Threadripper PRO 3000WX sits in sWRX8, which reports the SP3 package type.
        {{0x830F10, 0x830F00}, kAny, "Threadripper PRO", nullptr, "Castle Peak"},
        // Cezanne sold again as the Ryzen 5x25U (Barcelo) and 7x30U (Barcelo-R); Rembrandt as
        // the Ryzen 7x35 (Rembrandt-R).
        {{0xA50F00}, kAny, nullptr, "5%d25U", "Barcelo"},
        {{0xA50F00}, kAny, nullptr, "7%d30U", "Barcelo-R"},
        {{0xA40F40, 0xA40F00}, kAny, nullptr, "7%d35", "Rembrandt-R"},
        // The Zen 4c die on SP6: the EPYC 8004.
        {{0xAA0F00}, kAny, "EPYC", "8%d", "Siena"},
    };
    return rows;
}

const std::vector<TextRow>& CodenameRows() {
    // Keys that appear in several rows rely on this order: 0xA70F50 is Phoenix with package type 0
    // and Hawk Point with any other, and 0xA60F10 is Dragon Range with type 1 before the kAny
    // Raphael row.
    static const std::vector<TextRow> rows = {
        {{0xB70F00}, kAny, "Strix Halo"},
        {{0xB60F40, 0xB60F00}, kAny, "Krackan Point"},
        {{0xB40F40, 0xB40F00}, kAny, "Granite Ridge"},
        {{0xB30F80, 0xB30F00, 0xB20F40, 0xB20F00}, kAny, "Strix Point"},
        {{0xB10F00}, kAny, "Turin-Dense"},
        {{0xB00F00}, kAny, "Turin"},
        {{0xAA0F00}, kAny, "Bergamo"},
        {{0xA70FC0}, kAny, "Hawk Point 2"},
        {{0xA70F80}, kAny, "Phoenix 2"},
        {{0xA70F50}, P(0), "Phoenix"},
        {{0xA70F50}, kAny, "Hawk Point"},
        {{0xA70F40, 0xA70F00}, kAny, "Phoenix"},
        // Raphael's die in the FL1 package of the mobile Ryzen 7x45HX.
        {{0xA60F10, 0xA60F00}, P(1), "Dragon Range"},
        {{0xA60F10, 0xA60F00}, kAny, "Raphael"},
        {{0xA50F00}, kAny, "Cezanne"},
        {{0xA40F40, 0xA40F00}, kAny, "Rembrandt"},
        {{0xA30F00}, kAny, "Badami"},
        {{0xA20F10, 0xA20F00}, kAny, "Vermeer"},
        {{0xA10F80}, kAny, "Storm Peak"},
        {{0xA10F10, 0xA10F00}, kAny, "Genoa"},
        {{0xA00F80}, kAny, "Chagall"},
        // The EPYC 7003 (GN steppings of the revision guide): Milan.
        {{0xA00F10, 0xA00F00}, kAny, "Milan"},
        {{0x8A0F00}, kAny, "Mendocino"},
        {{0x890F80}, kAny, "Mero"},
        {{0x890F10, 0x890F00}, kAny, "Van Gogh"},
        {{0x880F70}, kAny, "Ariel"},
        {{0x870F10, 0x870F00}, kAny, "Matisse"},
        {{0x860F80}, kAny, "Lucienne"},
        {{0x860F00}, kAny, "Renoir"},
        {{0x840F70}, kAny, "Cardinal"},
        {{0x830F10, 0x830F00}, P(7), "Castle Peak"},
        {{0x830F10, 0x830F00}, KnownBut(7), "Rome"},
        {{0x820F00}, kAny, "Dali"},
        {{0x810F80}, kAny, "Picasso"},
        {{0x810F10}, kAny, "Raven Ridge"},
        {{0x800F10, 0x800F00}, P(2), "Summit Ridge"},
        {{0x800F10, 0x800F00}, P(4), "Naples"},
        {{0x800F10, 0x800F00}, P(7), "Whitehaven"},
        {{0x800F80}, P(2), "Pinnacle Ridge"},
        {{0x800F80}, P(4) | P(7), "Colfax"},
    };
    return rows;
}

// Keyed by the full signature.
const std::vector<TextRow>& RevisionRows() {
    // Keys here keep the stepping, so 0xA70F52 and 0xA70F50 are distinct; 0xA70F52 reads PHX-A2
    // with package type 0 and HPT-A2 otherwise because the P(0) row comes first.
    static const std::vector<TextRow> rows = {
        {{0xB40F40}, kAny, "GNR-B0"}, {{0xB40F00}, kAny, "GNR-A0"},
        {{0xB20F40}, kAny, "STX1-B0"}, {{0xB20F00}, kAny, "STX1-A0"},
        {{0xAA0F02}, kAny, "RSDN-A2"}, {{0xAA0F01}, kAny, "RSDN-A1"}, {{0xAA0F00}, kAny, "RSDN-A0"},
        {{0xA70FC0}, kAny, "HPT2-A2"}, {{0xA70F80}, kAny, "PHX2-A0"},
        {{0xA70F52}, P(0), "PHX-A2"}, {{0xA70F52}, kAny, "HPT-A2"},
        {{0xA70F42}, kAny, "PHX-A2"}, {{0xA70F41}, kAny, "PHX-A1"}, {{0xA70F40}, kAny, "PHX-A0"},
        {{0xA70F01}, kAny, "PHX-A1"}, {{0xA70F00}, kAny, "PHX-A0"},
        {{0xA60F12}, kAny, "RPL-B2"}, {{0xA60F11}, kAny, "RPL-B1"}, {{0xA60F10}, kAny, "RPL-B0"},
        {{0xA60F01}, kAny, "RPL-A1"}, {{0xA60F00}, kAny, "RPL-A0"},
        {{0xA50F01}, kAny, "CZN-A1"}, {{0xA50F00}, kAny, "CZN-A0"},
        {{0xA40F41}, kAny, "RMB-B1"}, {{0xA40F40}, kAny, "RMB-B0"}, {{0xA40F00}, kAny, "RMB-A0"},
        {{0xA30F00}, kAny, "BA-A0"},
        {{0xA20F12}, kAny, "VMR-B2"}, {{0xA20F10}, kAny, "VMR-B0"}, {{0xA20F00}, kAny, "VMR-A0"},
        {{0xA10F81}, kAny, "STP-B1"}, {{0xA10F80}, kAny, "STP-B0"},
        {{0xA10F12}, kAny, "RS-B2"}, {{0xA10F11}, kAny, "RS-B1"}, {{0xA10F10}, kAny, "RS-B0"},
        {{0xA10F01}, kAny, "RS-A1"}, {{0xA10F00}, kAny, "RS-A0"},
        {{0xA00F82}, kAny, "CGL-B2"}, {{0xA00F80}, kAny, "CGL-B0"},
        {{0xA00F12}, kAny, "GN-B2"}, {{0xA00F11}, kAny, "GN-B1"}, {{0xA00F10}, kAny, "GN-B0"},
        {{0xA00F00}, kAny, "GN-A0"},
        {{0x8A0F00}, kAny, "MDN-A0"}, {{0x890F80}, kAny, "MR-A0"},
        {{0x890F10}, kAny, "VN-B0"}, {{0x890F02}, kAny, "VN-A2"}, {{0x890F00}, kAny, "VN-A0"},
        {{0x870F10}, kAny, "MTS-B0"}, {{0x870F00}, kAny, "MTS-A0"},
        {{0x860F81}, kAny, "LCN-A1"}, {{0x860F01}, kAny, "RN-A1"}, {{0x860F00}, kAny, "RN-A0"},
        {{0x830F10}, P(7), "CPK-B0"}, {{0x830F10}, kAny, "SSP-B0"},
        {{0x830F00}, P(7), "CPK-A0"}, {{0x830F00}, kAny, "SSP-A0"},
        {{0x810F81}, kAny, "PCO-B1"}, {{0x810F80}, kAny, "PCO-B0"}, {{0x810F10}, kAny, "RV-B0"},
        {{0x800F83}, kAny, "PiR-B3"}, {{0x800F82}, kAny, "PiR-B2"},
        {{0x800F12}, kAny, "ZP-B2"}, {{0x800F11}, kAny, "ZP-B1"}, {{0x800F10}, kAny, "ZP-B0"},
        {{0x800F00}, kAny, "ZP-A0"},
    };
    return rows;
}

// The generation, for a model no row names: the model ranges of AMD's processor programming
// references per family (key bits 23:20 the extended family, the model from bits 19:16 and 7:4).
// Every family 17h model AMD documents from 30h on is Zen 2 but the 50h part, a Zen.
struct GenerationRow {
    // Key bits 23:20, compared without adding the base family.
    uint32_t extendedFamily;
    uint32_t firstModel;
    uint32_t lastModel;
    const char* text;
};

// The ranges within one extended family do not overlap, so row order does not matter; models
// between ranges, such as 80h to 9Fh on 0xA, get no generation.
constexpr GenerationRow kGenerationRows[] = {
    {0x8, 0x00, 0x2F, "Zen"},   {0x8, 0x50, 0x5F, "Zen"},   {0x8, 0x30, 0x4F, "Zen 2"},
    {0x8, 0x60, 0xFF, "Zen 2"}, {0xA, 0x00, 0x0F, "Zen 3"}, {0xA, 0x20, 0x5F, "Zen 3"},
    {0xA, 0x10, 0x1F, "Zen 4"}, {0xA, 0x60, 0x7F, "Zen 4"}, {0xA, 0xA0, 0xAF, "Zen 4"},
    {0xB, 0x00, 0x2F, "Zen 5"}, {0xB, 0x40, 0x4F, "Zen 5"}, {0xB, 0x60, 0x7F, "Zen 5"},
};

std::string ZenGeneration(uint32_t key) {
    // For key 0x860F00: (0x860F00 >> 20) & 0xF is 0x8.
    const uint32_t extendedFamily = (key >> 20) & 0xF;
    // The extended model moves into the high nibble and the base model stays low: for 0x860F00,
    // (0x860 & 0xF0) | (0x860F0 & 0xF) gives model 0x60, which the 0x8 row 60h to FFh names "Zen
    // 2".
    const uint32_t model = ((key >> 12) & 0xF0) | ((key >> 4) & 0xF);
    for (const GenerationRow& row : kGenerationRows) {
        if (row.extendedFamily == extendedFamily && model >= row.firstModel && model <= row.lastModel) {
            return row.text;
        }
    }
    // A family or model outside every range gives an empty text, and ZenCodename then returns it
    // empty.
    return {};
}

// packageType is compared with the CPUID value for an exact match.
struct Socket {
    int packageType;
    const char* name;
};

// Each key is listed in only one group, so the first group holding the key decides the socket
// list.
struct PlatformGroup {
    std::vector<uint32_t> keys;
    std::vector<Socket> sockets;
};

const std::vector<PlatformGroup>& PlatformGroups() {
    static const std::vector<PlatformGroup> groups = {
        {{0xA70FC0, 0xA70F80, 0xA70F50, 0xA70F40, 0xA70F00, 0xB30F80, 0xB30F00, 0xB20F40, 0xB20F00},
         {{0, "Socket AM5 (LGA 1718)"}, {1, "Socket FP8 (BGA)"}, {4, "Socket FP7 (BGA)"}, {5, "Socket FP7r2 (BGA)"}}},
        {{0xA60F10, 0xA60F00, 0xB40F40, 0xB40F00},
         {{0, "Socket AM5 (LGA 1718)"}, {1, "Socket FL1 (BGA)"}, {4, "Socket SP6 (LGA 4844)"},
          {5, "Socket FP7r2 (BGA)"}}},
        {{0xAA0F00, 0xA10F80, 0xA10F10, 0xA10F00}, {{4, "Socket SP5 (LGA 6096)"}}},
        {{0xA50F00, 0xA40F40, 0xA40F00, 0x8A0F00, 0x890F80, 0x890F10, 0x890F00, 0x880F70, 0x860F80, 0x860F00,
          0x840F70},
         {{0, "Socket FP6 (BGA 1140)"}, {1, "Socket FT6 (BGA)"}, {2, "Socket AM4 (1331 pin)"}, {3, "Socket FF3"},
          {4, "Socket FP7 (BGA)"}, {5, "Socket FP7r2 (BGA)"}}},
        {{0xA30F00, 0xA20F10, 0xA20F00, 0xA00F80, 0xA00F10, 0x870F10, 0x870F00, 0x830F10, 0x830F00, 0x820F00,
          0x810F80, 0x810F10, 0x800F80, 0x800F10, 0x800F00},
         {{0, "Socket FP5 (BGA 1408)"}, {2, "Socket AM4 (1331 pin)"}, {4, "Socket SP3 (LGA 4094)"},
          {7, "Socket SP3r2 (LGA 4094)"}}},
    };
    return groups;
}

struct LithographyRow {
    // 4000 stands for 4 nm, so whole nanometres need a division by 1000.
    int64_t nanometres;  // x 1000
    std::vector<uint32_t> keys;
};

const std::vector<LithographyRow>& LithographyRows() {
    static const std::vector<LithographyRow> rows = {
        {4000, {0xB70F00, 0xB40F40, 0xB40F00, 0xB30F80, 0xB30F00, 0xB20F40, 0xB20F00, 0xB00F00, 0xA70FC0, 0xA70F80,
                0xA70F50, 0xA70F40, 0xA70F00}},
        {3000, {0xB10F00}},
        {5000, {0xAA0F00, 0xA60F10, 0xA60F00, 0xA10F80, 0xA10F10, 0xA10F00}},
        {6000, {0xA40F40, 0xA40F00, 0x8A0F00}},
        {7000, {0xA50F00, 0xA30F00, 0xA20F10, 0xA20F00, 0xA00F80, 0xA00F10, 0x890F80, 0x890F10, 0x890F00, 0x880F70,
                0x870F10, 0x870F00, 0x860F80, 0x860F00, 0x840F70, 0x830F10, 0x830F00}},
        {12000, {0x850F00, 0x810F80, 0x800F80}},
        {14000, {0x820F00, 0x810F10, 0x800F10, 0x800F00}},
    };
    return rows;
}

struct TdpRow {
    std::vector<uint32_t> keys;
    // Each row gives where the TDP is read and the width of its field.
    ZenTdpSource source;
};

const std::vector<TdpRow>& TdpRows() {
    static const std::vector<TdpRow> rows = {
        {{0xA70FC0, 0xA70F80, 0xA70F50, 0xA70F40, 0xA70F00, 0xA50F00, 0xA40F40, 0xA40F00, 0x860F80, 0x860F00,
          0x820F00, 0x810F80, 0x810F10, 0x800F80, 0x800F10, 0x800F00},
         {true, 16, 16}},
        {{0x830F00, 0x830F10, 0x870F00, 0x870F10, 0xA00F00, 0xA00F10, 0xA20F00, 0xA20F10}, {false, 3, 9}},
        {{0xA10F00, 0xA10F10, 0xA10F80, 0xAA0F00}, {false, 5, 10}},
        {{0xA60F00, 0xA60F10, 0xB40F00, 0xB40F40}, {false, 11, 10}},
        {{0xB20F00, 0xB20F40, 0xB30F00, 0xB30F80}, {false, 24, 8}},
    };
    return rows;
}

}  // namespace

std::string ZenCodename(uint32_t key, int64_t packageType, const std::string& brand) {
    // A brand row needs all four tests to pass: package mask, key, brand substring when set, and
    // model pattern when set.
    for (const BrandRow& row : BrandCodenameRows()) {
        if (PackageTypeIn(row.packageTypes, packageType) && std::ranges::find(row.keys, key) != row.keys.end() &&
            (row.brand == nullptr || brand.find(row.brand) != std::string::npos) &&
            (row.model == nullptr || ardentis::intel::FindModelNumber(brand.c_str(), row.model, nullptr))) {
            return row.text;
        }
    }
    // An unmatched brand row falls through here, so a brand that names no refresh still gets the
    // die's code name.
    std::string codename = Lookup(CodenameRows(), key, packageType);
    // Only keys absent from CodenameRows reach the generation, which may itself be empty.
    return codename.empty() ? ZenGeneration(key) : codename;
}

std::string ZenRevision(uint32_t signature, int64_t packageType) {
    // The full signature is the key here, unlike the other queries, which drop the stepping.
    return Lookup(RevisionRows(), signature, packageType);
}

std::string ZenPlatform(uint32_t key, int64_t packageType, const std::string& brand) {
    // An unknown package type gives no platform, even for Threadripper PRO.
    if (packageType < 0) {
        return {};
    }
    // The Threadripper PRO 3000WX and 5000WX sit in sWRX8, whatever package type they report.
    constexpr uint32_t kWrx8Keys[] = {0x830F10, 0x830F00, 0xA00F80};
    // The brand test comes before the groups because these keys also sit in the SP3 group, whose
    // types would otherwise map to SP3 or SP3r2.
    if (brand.find("Threadripper PRO") != std::string::npos &&
        std::ranges::find(kWrx8Keys, key) != std::end(kWrx8Keys)) {
        return "Socket sWRX8 (LGA 4094)";
    }
    // Groups are searched for the key, and only the first group that holds it is used.
    for (const PlatformGroup& group : PlatformGroups()) {
        if (std::ranges::find(group.keys, key) == group.keys.end()) {
            continue;
        }
        for (const Socket& socket : group.sockets) {
            if (socket.packageType == packageType) {
                return socket.name;
            }
        }
        // The key's group has no socket for this package type, so the search ends empty rather
        // than trying later groups.
        return {};
    }
    return {};
}

int64_t ZenLithography(uint32_t key) {
    for (const LithographyRow& row : LithographyRows()) {
        if (std::ranges::find(row.keys, key) != row.keys.end()) {
            return row.nanometres;
        }
    }
    // 0 means no process node is known for the key; package type plays no part here.
    return 0;
}

ZenTdpSource LookupZenTdpSource(uint32_t key) {
    for (const TdpRow& row : TdpRows()) {
        if (std::ranges::find(row.keys, key) != row.keys.end()) {
            return row.source;
        }
    }
    // The default has bits 0, which marks a processor with no TDP source.
    return {};
}
