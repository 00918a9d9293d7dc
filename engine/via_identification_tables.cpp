/*
 * Turns a thread's signature, raw signature and derived values into revision, process node, socket
 * and name text by scanning constant tables in order. Revision, lithography and name rows are
 * matched by FindRow: the signature must be equal, the raw signature must be below the row's
 * bound, and the first match wins. Rows of one signature are therefore listed with rising bounds,
 * ending with a catch-all. Socket rows carry a condition on the platform flags or the mobile flag
 * instead. Names are built in two steps: ProcessorNameParts picks the parts, and FormatName joins
 * them into a size-bounded string.
 */
#include "engine/via_identification_tables.h"

#include "engine/via_registers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace ardentis::via {

namespace {

// Rows apply to their signature and to raw signatures below rawBelow; the first match wins.
constexpr uint32_t kAnyStepping = 0xFFFFFFFF;

struct RevisionRow {
    uint32_t signature;
    uint32_t rawBelow;
    const char* revision;
};

// For example, Nano raw signature 0x6F5 fails the 0x6F4 row and matches the 0x6F9 row, giving A1.
// Raw signature 0x6FE passes every Nano row and gets an empty revision, since no Nano catch-all
// exists.
constexpr RevisionRow kRevisions[] = {
    {kSigNano, 0x6F4, "A3"},        {kSigNano, 0x6F9, "A1"},        {kSigNano, 0x6FB, "A2"},
    {kSigNano, 0x6FD, "A1"},        {kSigNano, 0x6FE, "A2"},        {kSigC7Model13, kAnyStepping, "C5R"},
    {kSigC7Model10, kAnyStepping, "C5J"},
    {kSigC3Nehemiah, 0x692, "C5XLOE"}, {kSigC3Nehemiah, 0x695, "C5XLOH"}, {kSigC3Nehemiah, 0x698, "C5XL"},
    {kSigC3Nehemiah, kAnyStepping, "C5P"},
    {kSigC3EzraT, kAnyStepping, "C5M"}, {kSigC3Samuel2, 0x678, "C5B"}, {kSigC3Samuel2, kAnyStepping, "C5C"},
    {kSigC3Samuel, kAnyStepping, "C5A"},
};

struct LithographyRow {
    uint32_t signature;
    uint32_t rawBelow;
    int nanometres;
};

// Nano raw signatures below 0x6FA read 65 nm, those from 0x6FA up to below 0x6FE read 40, and
// higher ones read 28.
constexpr LithographyRow kLithography[] = {
    {kSigNano, 0x6FA, 65},          {kSigNano, 0x6FE, 40},          {kSigNano, kAnyStepping, 28},
    {kSigC7Model10, kAnyStepping, 90}, {kSigC7Model13, kAnyStepping, 90},
    {kSigC3Samuel2, 0x678, 150},    {kSigC3Samuel2, kAnyStepping, 130},
    {kSigC3EzraT, kAnyStepping, 130}, {kSigC3Nehemiah, kAnyStepping, 130},
    {kSigC3Samuel, kAnyStepping, 180},
    {kSigWinChip3, kAnyStepping, 250}, {kSigWinChipC6, kAnyStepping, 350},
    {kSigWinChip2, 0x58A, 350},     {kSigWinChip2, kAnyStepping, 250},
};

// Any always applies, PlatformFlagsZero applies only when the platform flags are zero, and Mobile
// applies only to a mobile thread. Since the first matching row wins, each signature's conditional
// row comes before its Any row.
enum class SocketCase { Any, PlatformFlagsZero, Mobile };

struct SocketRow {
    uint32_t signature;
    SocketCase when;
    const char* socket;
};

constexpr const char kSocketNanoBga[] = "NanoBGA2 (400-ball)";
constexpr const char kSocket370[] = "Socket 370 (370-pin)";
constexpr const char kSocketSuper7[] = "(Super) Socket 7 (321 pin)";
constexpr const char kSocket5Or7[] = "Socket 5 / (Super) Socket 7 (321 pin)";

constexpr SocketRow kSockets[] = {
    {kSigNano, SocketCase::Any, kSocketNanoBga},
    {kSigC7Model10, SocketCase::PlatformFlagsZero, "Socket M (479-pin)"},
    {kSigC7Model10, SocketCase::Any, kSocketNanoBga},
    {kSigC7Model13, SocketCase::PlatformFlagsZero, "Socket M (479-pin)"},
    {kSigC7Model13, SocketCase::Any, kSocketNanoBga},
    {kSigC3Nehemiah, SocketCase::Mobile, "EBGA (368-ball)"},
    {kSigC3Nehemiah, SocketCase::Any, kSocket370},
    {kSigC3EzraT, SocketCase::Any, kSocket370},
    {kSigC3Samuel2, SocketCase::Any, kSocket370},
    {kSigC3Samuel, SocketCase::Any, kSocket370},
    {kSigWinChip3, SocketCase::Any, kSocketSuper7},
    {kSigWinChip2, SocketCase::Any, kSocket5Or7},
    {kSigWinChipC6, SocketCase::Any, kSocket5Or7},
};

// How a row's family name and suffix come about.
enum class NameClass { Nano, C7, C3, WinChip };

struct NameRow {
    uint32_t signature;
    uint32_t rawBelow;
    NameClass nameClass;
    const char* family;    // WinChip rows only
    const char* codeName;
    const char* suffixTail;  // appended to the clock suffix
    float tailBusMhz;        // the tail applies only with this bus clock (0: always)
};

// Ezra-T always appends "T" to its clock suffix. Nehemiah from raw signature 0x695 up is model C,
// and it appends "C" only at a 200 MHz bus.
constexpr NameRow kNames[] = {
    {kSigNano, 0x6F8, NameClass::Nano, "", "Isaiah CNA", "", 0.0f},
    {kSigNano, 0x6FA, NameClass::Nano, "", "Isaiah CNB", "", 0.0f},
    {kSigNano, 0x6FC, NameClass::Nano, "", "Isaiah CNC", "", 0.0f},
    {kSigNano, 0x6FE, NameClass::Nano, "", "Isaiah CNQ", "", 0.0f},
    {kSigNano, 0x6FF, NameClass::Nano, "", "Isaiah II CNR", "", 0.0f},
    {kSigNano, kAnyStepping, NameClass::Nano, "", "", "", 0.0f},
    {kSigC7Model10, kAnyStepping, NameClass::C7, "", "Esther", "", 0.0f},
    {kSigC7Model13, kAnyStepping, NameClass::C7, "", "Esther", "", 0.0f},
    {kSigC3Samuel, kAnyStepping, NameClass::C3, "", "Samuel", "", 0.0f},
    {kSigC3Samuel2, 0x678, NameClass::C3, "", "Samuel 2", "", 0.0f},
    {kSigC3Samuel2, kAnyStepping, NameClass::C3, "", "Ezra", "", 0.0f},
    {kSigC3EzraT, kAnyStepping, NameClass::C3, "", "Ezra-T", "T", 0.0f},
    {kSigC3Nehemiah, 0x692, NameClass::C3, "", "Nehemiah A", "", 0.0f},
    {kSigC3Nehemiah, 0x695, NameClass::C3, "", "Nehemiah B", "", 0.0f},
    {kSigC3Nehemiah, kAnyStepping, NameClass::C3, "", "Nehemiah C", "C", 200.0f},
    {kSigWinChipC6, kAnyStepping, NameClass::WinChip, "IDT WinChip C6", "", "", 0.0f},
    {kSigWinChip2, 0x587, NameClass::WinChip, "IDT WinChip 2", "", "", 0.0f},
    {kSigWinChip2, 0x58A, NameClass::WinChip, "IDT WinChip 2A", "", "", 0.0f},
    {kSigWinChip2, kAnyStepping, NameClass::WinChip, "IDT WinChip 2B", "", "", 0.0f},
    {kSigWinChip3, kAnyStepping, NameClass::WinChip, "IDT WinChip 3", "", "", 0.0f},
};

// Scans in table order. kAnyStepping as the bound accepts every raw signature below the all-ones
// value.
template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t signature, uint32_t signatureRaw) {
    for (const Row& row : rows) {
        if (row.signature == signature && signatureRaw < row.rawBelow) {
            return &row;
        }
    }
    return nullptr;
}

// The longest suffix NanoModelSuffix keeps.
constexpr size_t kNanoSuffixMax = 9;

// C7 family names by platform flags.
constexpr const char* kC7Families[] = {"VIA C7", "VIA C7", "VIA Eden", "VIA C7-D"};
// These index kC7Families. Flags 0 is the mobile case, which gets a model number or a ULV suffix,
// and flags 2 is Eden.
constexpr uint8_t kC7Mobile = 0;
constexpr uint8_t kC7Eden = 2;
constexpr float kC7ModelNumberVolts = 1.0f;  // at or above: a model number, below: "ULV"

// snprintf truncates the output to the 32-byte buffer.
std::string Printf(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The mobile C7's model number: "7" and two digits from the default multiplier and bus.
std::string C7ModelNumber(float defaultMultiplier, float busClockMhz) {
    // At a 100 MHz bus the number is (multiplier - 10) * 10 + 4; otherwise it is (multiplier - 6)
    // * 10 + 5. Multiplier 12 at 100 MHz reads "724", and multiplier 7 at 133 MHz reads "715".
    const float number = busClockMhz == 100.0f ? (defaultMultiplier - 10.0f) * 10.0f + 4.0f
                                               : (defaultMultiplier - 6.0f) * 10.0f + 5.0f;
    return Printf("7%.0f", number);
}

// The family comes from the core count and whether the brand mentions Eden: 4 cores without Eden
// gives VIA QuadCore, and any count other than 2 or 4 gives VIA Nano. The suffix is the model word
// cut from the brand.
void NanoName(const NameKeys& keys, NameParts& parts) {
    const bool eden = std::strstr(keys.brand, "Eden") != nullptr;
    switch (keys.coresPerPackage) {
        case 2:
            parts.family = eden ? "VIA Eden X2" : "VIA Nano X2";
            break;
        case 4:
            parts.family = eden ? "VIA Eden X4" : "VIA QuadCore";
            break;
        default:
            parts.family = "VIA Nano";
            break;
    }
    parts.suffix = NanoModelSuffix(keys.brand);
}

// The low two platform-flag bits pick the family. Mobile parts replace the clock suffix with a
// model number at 1.0 V default or more, and prefix it with ULV below that. Eden appends the unit,
// so 800 MHz reads "800MHz" and 1500 MHz reads "1.5GHz". The remaining two values keep the bare
// clock suffix.
void C7Name(const NameKeys& keys, NameParts& parts) {
    const uint8_t flags = keys.platformFlags & 3;
    parts.family = kC7Families[flags];
    parts.suffix = ClockSuffix(keys.frequencyMhz);
    if (flags == kC7Mobile) {
        parts.suffix = keys.defaultVolts >= kC7ModelNumberVolts
                           ? C7ModelNumber(keys.defaultMultiplier, keys.busClockMhz)
                           : "ULV " + parts.suffix;
    } else if (flags == kC7Eden) {
        // The clock suffix is in MHz below 1 GHz: its unit follows it.
        parts.suffix += keys.frequencyMhz < 1000.0f ? "MHz" : "GHz";
    }
}

// The row's tail is appended when the row has no bus condition or the bus clock matches it
// exactly. For example, Nehemiah C at 1000 MHz with a 200 MHz bus reads "1.0C".
void C3Name(const NameKeys& keys, const NameRow& row, NameParts& parts) {
    parts.family = "VIA C3";
    parts.suffix = ClockSuffix(keys.frequencyMhz);
    if (row.tailBusMhz == 0.0f || keys.busClockMhz == row.tailBusMhz) {
        parts.suffix += row.suffixTail;
    }
}

// Appends as much of text as fits below limit, and nothing once out has reached it, so no series
// of calls grows out beyond limit characters.
void AppendCut(std::string& out, const char* text, size_t limit) {
    if (out.size() < limit) {
        out.append(text, std::min(std::strlen(text), limit - out.size()));
    }
}

}  // namespace

// Without a matching row, known stays false and the other parts keep their defaults. The code name
// is set before the class handler runs. WinChip rows contribute only their family, with no suffix.
NameParts ProcessorNameParts(const NameKeys& keys) {
    NameParts parts;
    const NameRow* row = FindRow(kNames, keys.signature, keys.signatureRaw);
    if (row == nullptr) {
        return parts;
    }
    parts.known = true;
    parts.codeName = row->codeName;
    switch (row->nameClass) {
        case NameClass::Nano:
            NanoName(keys, parts);
            break;
        case NameClass::C7:
            C7Name(keys, parts);
            break;
        case NameClass::C3:
            C3Name(keys, *row, parts);
            break;
        case NameClass::WinChip:
            parts.family = row->family;
            break;
    }
    return parts;
}

// Each piece is cut so the text stays within size - 1 characters, leaving room for a terminator; a
// size of 0 gives an empty string. A missing family becomes "VIA Processor" and then gets no "-M".
// For example, family "VIA C7", suffix "1.5", code name "Esther" and mobile give "Mobile VIA C7-M
// 1.5 (Esther)".
std::string FormatName(const char* family, const char* suffix, const char* codeName, bool mobile, size_t size) {
    std::string out;
    if (size == 0) {
        return out;
    }
    const size_t limit = size - 1;
    const bool hasFamily = family != nullptr && family[0] != '\0';
    if (mobile) {
        AppendCut(out, "Mobile ", limit);
    }
    AppendCut(out, hasFamily ? family : "VIA Processor", limit);
    if (hasFamily && mobile) {
        AppendCut(out, "-M", limit);
    }
    if (suffix != nullptr && suffix[0] != '\0') {
        AppendCut(out, " ", limit);
        AppendCut(out, suffix, limit);
    }
    if (codeName != nullptr && codeName[0] != '\0') {
        AppendCut(out, " (", limit);
        AppendCut(out, codeName, limit);
        AppendCut(out, ")", limit);
    }
    return out;
}

// Cuts at the first " @" and then at the first "@", keeps the last blank-separated word, and trims
// it to kNanoSuffixMax characters. "VIA Nano L2200 @ 1.6GHz" becomes "L2200". A null brand gives
// an empty suffix.
std::string NanoModelSuffix(const char* brand) {
    std::string text = brand != nullptr ? brand : "";
    for (const char* cut : {" @", "@"}) {
        const size_t at = text.find(cut);
        if (at != std::string::npos) {
            text.erase(at);
        }
    }
    const size_t blank = text.rfind(' ');
    if (blank != std::string::npos && blank + 1 < text.size()) {
        text.erase(0, blank + 1);
    }
    if (text.size() > kNanoSuffixMax) {
        text.resize(kNanoSuffixMax);
    }
    return text;
}

// Below 1000 MHz the suffix is whole megahertz, otherwise gigahertz with one decimal: 800 gives
// "800" and 1600 gives "1.6".
std::string ClockSuffix(float mhz) {
    return mhz < 1000.0f ? Printf("%.0f", mhz) : Printf("%.1f", mhz / 1000.0f);
}

const char* RevisionName(uint32_t signature, uint32_t signatureRaw) {
    const RevisionRow* row = FindRow(kRevisions, signature, signatureRaw);
    return row != nullptr ? row->revision : "";
}

// A signature with no row, or whose row conditions all fail, gives an empty string.
const char* SocketName(uint32_t signature, uint8_t platformFlags, bool mobile) {
    for (const SocketRow& row : kSockets) {
        if (row.signature != signature) {
            continue;
        }
        if (row.when == SocketCase::Any || (row.when == SocketCase::PlatformFlagsZero && platformFlags == 0) ||
            (row.when == SocketCase::Mobile && mobile)) {
            return row.socket;
        }
    }
    return "";
}

// An unknown signature gives 0 nm, just as RevisionName gives an empty string for one.
int LithographyNm(uint32_t signature, uint32_t signatureRaw) {
    const LithographyRow* row = FindRow(kLithography, signature, signatureRaw);
    return row != nullptr ? row->nanometres : 0;
}

}  // namespace ardentis::via
