/*
 * Static tables of mailbox addresses, PM-table messages, table sizes and per-core array positions,
 * behind two lookups. FindSmuGeneration maps a machine description's generation name to its
 * mailboxes and messages. FindPmTableLayout turns a generation and a reported table version into a
 * PmTableLayout: the size comes from a per-generation rule or map, and the core array positions
 * come from a list keyed by version alone. Both lookups only read constant data.
 */
#include "sim/smu_firmware.h"

#include <map>
#include <vector>

namespace sim {

namespace {

// Mailbox addresses, by SMU generation.
constexpr SmuMailboxAddresses kRsmuZen1{0x3B1051C, 0x3B10568, 0x3B10590};
// Each triple is {cmd, rsp, args}. The three MP1 variants share a command address and differ only
// in the response or argument register.
constexpr SmuMailboxAddresses kMp1Zen1{0x3B10528, 0x3B10564, 0x3B10598};
constexpr SmuMailboxAddresses kRsmuApu{0x3B10A20, 0x3B10A80, 0x3B10A88};
constexpr SmuMailboxAddresses kMp1Apu{0x3B10528, 0x3B10564, 0x3B10998};
constexpr SmuMailboxAddresses kMp1ApuV13{0x3B10528, 0x3B10578, 0x3B10998};
constexpr SmuMailboxAddresses kHsmpApu{0x3B10A08, 0x3B10A68, 0x3B10A48};
constexpr SmuMailboxAddresses kRsmuServer{0x3B10524, 0x3B10570, 0x3B10A40};
constexpr SmuMailboxAddresses kMp1Server{0x3B10530, 0x3B1057C, 0x3B109C4};
constexpr SmuMailboxAddresses kHsmpServer{0x3B10534, 0x3B10980, 0x3B109E0};

// PM-table messages, by firmware family.
constexpr SmuTableMessages kNoTable{};
// The fields follow SmuTableMessages' order (version, base, baseHigh, baseLow, poll, table1Arg,
// table2Arg), and 0 marks a message the firmware lacks. Pinnacle therefore has no version message
// and sets the base with the two-message form, while Matisse, Renoir and Raphael send the single
// base message.
constexpr SmuTableMessages kTablePinnacle{0, 0, 0x0B, 0x0C, 0x0A, 0, 0};
constexpr SmuTableMessages kTableRaven{0x0C, 0, 0x0A, 0x0B, 0x3D, 3, 5};
constexpr SmuTableMessages kTableMatisse{0x08, 0x06, 0, 0, 0x05, 0, 0};
constexpr SmuTableMessages kTableRenoir{0x06, 0x66, 0, 0, 0x65, 0, 0};
constexpr SmuTableMessages kTableRaphael{0x05, 0x04, 0, 0, 0x03, 0, 0};

// hsmp is std::nullopt for generations without that mailbox. Entries with kNoTable have every
// message at 0, so callers find no PM-table messages for them.
const SmuGeneration kGenerations[] = {
    {"naples", kRsmuZen1, kMp1Zen1, std::nullopt, kNoTable},
    {"whitehaven", kRsmuZen1, kMp1Zen1, std::nullopt, kNoTable},
    {"summit-ridge", kRsmuZen1, kMp1Zen1, std::nullopt, kNoTable},
    {"colfax", kRsmuZen1, kMp1Zen1, std::nullopt, kNoTable},
    {"pinnacle-ridge", kRsmuZen1, kMp1Zen1, std::nullopt, kTablePinnacle},
    {"dali", kRsmuApu, kMp1Apu, kHsmpApu, kTableRaven},
    {"raven-ridge", kRsmuApu, kMp1Apu, kHsmpApu, kTableRaven},
    {"fireflight", kRsmuApu, kMp1Apu, std::nullopt, kTableRaven},
    {"picasso", kRsmuApu, kMp1Apu, std::nullopt, kTableRaven},
    {"renoir", kRsmuApu, kMp1Apu, std::nullopt, kTableRenoir},
    {"lucienne", kRsmuApu, kMp1Apu, std::nullopt, kTableRenoir},
    {"cezanne", kRsmuApu, kMp1Apu, std::nullopt, kTableRenoir},
    {"rembrandt", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"phoenix", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"hawk-point", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"phoenix2", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"hawk-point-2", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"strix-point", kRsmuApu, kMp1ApuV13, std::nullopt, kTableRenoir},
    {"van-gogh", kRsmuServer, kMp1Server, kHsmpServer, kTableRenoir},
    {"mendocino", kRsmuServer, kMp1Server, kHsmpServer, kTableRenoir},
    {"mero", kRsmuServer, kMp1Server, kHsmpServer, kNoTable},
    {"rome", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"castle-peak", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"matisse", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"milan", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"chagall", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"vermeer", kRsmuServer, kMp1Server, kHsmpServer, kTableMatisse},
    {"genoa", kRsmuServer, kMp1Server, kHsmpServer, kTableRaphael},
    {"storm-peak", kRsmuServer, kMp1Server, kHsmpServer, kTableRaphael},
    {"raphael", kRsmuServer, kMp1Server, kHsmpServer, kTableRaphael},
    {"granite-ridge", kRsmuServer, kMp1Server, kHsmpServer, kTableRaphael},
};

// Per-core arrays by table version: {version, first power entry, core slots}.
struct CoreArrays {
    // coresAt and coreSlots count 32-bit floats from the start of the table, not bytes.
    uint32_t version, coresAt, coreSlots;
};
// Keyed only by version, so a version reported by two generations (0x380805 by chagall and
// vermeer) gets the same core arrays on both.
constexpr CoreArrays kCoreArrays[] = {
    {0x620105, 0x12D, 8},  {0x620205, 0x12D, 16}, {0x5D0008, 0x276, 12}, {0x5C0002, 0x153, 96},
    {0x5C0003, 0x156, 96}, {0x5C0102, 0x153, 80}, {0x5C0103, 0x156, 80}, {0x5C0202, 0x153, 64},
    {0x5C0203, 0x156, 64}, {0x5C0302, 0x153, 32}, {0x5C0303, 0x156, 32}, {0x5C0402, 0x153, 16},
    {0x5C0403, 0x156, 16}, {0x470004, 0x135, 96}, {0x470104, 0x135, 80}, {0x470204, 0x135, 64},
    {0x470304, 0x135, 32}, {0x470404, 0x135, 16}, {0x540000, 0x102, 16}, {0x540001, 0x103, 16},
    {0x540002, 0x117, 16}, {0x540003, 0x11F, 16}, {0x540004, 0x125, 16}, {0x540005, 0x128, 16},
    {0x540100, 0x102, 8},  {0x540101, 0x103, 8},  {0x540102, 0x117, 8},  {0x540103, 0x11F, 8},
    {0x540104, 0x125, 8},  {0x540105, 0x128, 8},  {0x540108, 0x12A, 8},  {0x540208, 0x12A, 16},
    {0x4C0003, 0x1FE, 8},  {0x4C0004, 0x1FF, 8},  {0x4C0005, 0x1FF, 8},  {0x4C0006, 0x200, 8},
    {0x4C0007, 0x201, 8},  {0x4C0009, 0x201, 8},  {0x4C0008, 0x1FD, 8},  {0x450004, 0xDB, 8},
    {0x450005, 0xDB, 8},   {0x400001, 0xC1, 8},   {0x400004, 0xC8, 8},   {0x400005, 0xC8, 8},
    {0x380005, 0xAC, 64},  {0x380505, 0xAC, 32},  {0x380605, 0xAC, 24},  {0x380705, 0xAC, 16},
    {0x380805, 0xAC, 16},  {0x380804, 0xA9, 16},  {0x380904, 0xA9, 8},   {0x380905, 0xAC, 8},
    {0x3F0000, 0x8E, 4},   {0x370000, 0xC0, 8},   {0x370001, 0xC0, 8},   {0x370002, 0xC0, 8},
    {0x370003, 0xC0, 8},   {0x370004, 0xC0, 8},   {0x370005, 0xC7, 8},   {0x240802, 0x93, 16},
    {0x240803, 0x93, 16},  {0x240703, 0x93, 16},  {0x240902, 0x93, 8},   {0x240903, 0x93, 8},
    {0x240003, 0x93, 64},  {0x240503, 0x93, 32},  {0x240603, 0x93, 24},  {0x1E0004, 0x64, 4},
};

// Table sizes in bytes by generation and version.
using SizeTable = std::map<uint32_t, uint32_t>;
// Shared by rome and castle-peak in kSizes, just as the next two maps are shared by
// renoir/lucienne and phoenix/hawk-point.
const SizeTable kSizesRome = {{0x240003, 6316}, {0x240503, 3452}, {0x240603, 2736},
                              {0x240703, 2020}, {0x240803, 2020}, {0x240903, 1304}};
const SizeTable kSizesRenoir = {{0x370000, 1940}, {0x370001, 2180}, {0x370002, 2188},
                                {0x370003, 2220}, {0x370004, 2220}, {0x370005, 2248}};
const SizeTable kSizesPhoenix = {{0x4C0003, 2840}, {0x4C0004, 2844}, {0x4C0005, 2808}, {0x4C0006, 2812},
                                 {0x4C0007, 2816}, {0x4C0008, 2800}, {0x4C0009, 2816}};
// A generation missing here, or a version missing from its map, makes FindPmTableLayout return
// nullopt. Raven Ridge, Picasso and Pinnacle Ridge are handled before this map is consulted.
const std::map<std::string, SizeTable> kSizes = {
    {"fireflight", {{0x1E0001, 1552}}},
    {"colfax", {{0x190001, 640}, {0x190101, 1116}, {0x190201, 2068}}},
    {"rome", kSizesRome},
    {"castle-peak", kSizesRome},
    {"matisse", {{0x240802, 2016}, {0x240803, 2020}, {0x240902, 1300}, {0x240903, 1304}}},
    {"renoir", kSizesRenoir},
    {"lucienne", kSizesRenoir},
    {"van-gogh", {{0x3F0000, 1964}}},
    {"milan", {{0x2D0008, 6832}}},
    {"chagall", {{0x380005, 7088}, {0x380505, 3888}, {0x380605, 3088}, {0x380705, 2288}, {0x380805, 2288},
                 {0x380905, 1488}}},
    {"vermeer", {{0x2D0803, 2196}, {0x2D0903, 1428}, {0x380804, 2212}, {0x380805, 2288}, {0x380904, 1444},
                 {0x380905, 1488}}},
    {"cezanne", {{0x400001, 2320}, {0x400002, 2344}, {0x400003, 2380}, {0x400004, 2372}, {0x400005, 2372}}},
    {"rembrandt", {{0x450004, 2724}, {0x450005, 2736}}},
    {"genoa", {{0x470004, 7752}, {0x470104, 6688}, {0x470204, 5460}, {0x470304, 3496}, {0x470404, 2432}}},
    {"storm-peak", {{0x5C0002, 7740}, {0x5C0003, 7752}, {0x5C0102, 6676}, {0x5C0103, 6688}, {0x5C0202, 5612},
                    {0x5C0203, 5624}, {0x5C0302, 3484}, {0x5C0303, 3496}, {0x5C0402, 2420}, {0x5C0403, 2432}}},
    {"raphael", {{0x540000, 2088}, {0x540001, 2092}, {0x540002, 2172}, {0x540003, 2204}, {0x540004, 2236},
                 {0x540005, 2248}, {0x540100, 1560}, {0x540101, 1564}, {0x540102, 1644}, {0x540103, 1676},
                 {0x540104, 1704}, {0x540105, 1716}, {0x540108, 1724}, {0x540208, 2256}}},
    {"phoenix", kSizesPhoenix},
    {"hawk-point", kSizesPhoenix},
    {"strix-point", {{0x5D0008, 3412}}},
    {"granite-ridge", {{0x620105, 1828}, {0x620205, 2452}}},
};

// Raven Ridge and Picasso: three early versions with one table, every later one with two.
const SizeTable kSizesRaven = {{0x1E0001, 1384}, {0x1E0002, 1408}, {0x1E0003, 1400}};
// Any Raven or Picasso version outside kSizesRaven takes these two sizes. For example, version
// 0x1E0004 gets size 1544 and table2Size 164.
constexpr uint32_t kRavenTable1Size = 1544, kRavenTable2Size = 164;
// Pinnacle Ridge's table has one size whatever its version.
constexpr uint32_t kPinnacleTableSize = 652;

// Scans the whole list, so a later matching row would overwrite an earlier one. When nothing
// matches, coresAt and coreSlots keep their defaults of 0, which the layout reads as not known.
void AddCoreArrays(uint32_t version, PmTableLayout& layout) {
    for (const CoreArrays& arrays : kCoreArrays) {
        if (arrays.version != version) continue;
        layout.coresAt = arrays.coresAt;
        layout.coreSlots = arrays.coreSlots;
    }
}

}  // namespace

// Linear, case-sensitive search. The pointer it returns refers to a static array entry and stays
// valid for the life of the program.
const SmuGeneration* FindSmuGeneration(const std::string& name) {
    for (const SmuGeneration& g : kGenerations)
        if (name == g.name) return &g;
    return nullptr;
}

// Example: ("matisse", 0x240803) finds size 2020 in kSizes and row {0x240803, 0x93, 16} in
// kCoreArrays. Power is then at float 147, voltage at 163 and temperature at 179. The last
// temperature slot, float 194, ends at byte 780, within 2020.
std::optional<PmTableLayout> FindPmTableLayout(const std::string& generation, uint32_t version) {
    PmTableLayout layout;
    // Never returns nullopt for these two, since any version gets a layout.
    if (generation == "raven-ridge" || generation == "picasso") {
        auto it = kSizesRaven.find(version);
        layout.size = it != kSizesRaven.end() ? it->second : kRavenTable1Size;
        layout.table2Size = it != kSizesRaven.end() ? 0 : kRavenTable2Size;
    } else if (generation == "pinnacle-ridge") {
        // The version plays no part in the size here, only in the core-array lookup below.
        layout.size = kPinnacleTableSize;
    } else {
        auto sizes = kSizes.find(generation);
        if (sizes == kSizes.end()) return std::nullopt;
        auto it = sizes->second.find(version);
        if (it == sizes->second.end()) return std::nullopt;
        layout.size = it->second;
    }
    // This runs for every generation that reached this point, so a size can be known while the
    // core positions stay unknown (coreSlots 0).
    AddCoreArrays(version, layout);
    return layout;
}

}  // namespace sim
