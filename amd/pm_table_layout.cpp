#include "amd/pm_table_layout.h"

#include <map>

namespace {

// One table version: where its power array starts, and its core groups (CCDs or CCXs) and
// core slots. The voltage and temperature arrays follow the power array.
struct PmTableVersionRow {
    uint32_t version;
    uint32_t base;
    uint32_t groups;
    uint32_t cores;
};

constexpr PmTableVersionRow kPmTableVersions[] = {
    // Granite Ridge (Zen 5 desktop)
    {0x620105, 0x12D, 1, 8},
    {0x620205, 0x12D, 2, 16},
    // Strix Point
    {0x5D0008, 0x276, 2, 12},
    // Turin
    {0x5C0002, 0x153, 12, 96},
    {0x5C0003, 0x156, 12, 96},
    {0x5C0102, 0x153, 10, 80},
    {0x5C0103, 0x156, 10, 80},
    {0x5C0202, 0x153, 8, 64},
    {0x5C0203, 0x156, 8, 64},
    {0x5C0302, 0x153, 4, 32},
    {0x5C0303, 0x156, 4, 32},
    {0x5C0402, 0x153, 2, 16},
    {0x5C0403, 0x156, 2, 16},
    // Genoa
    {0x470004, 0x135, 12, 96},
    {0x470104, 0x135, 10, 80},
    {0x470204, 0x135, 8, 64},
    {0x470304, 0x135, 4, 32},
    {0x470404, 0x135, 2, 16},
    // Raphael
    {0x540000, 0x102, 2, 16},
    {0x540001, 0x103, 2, 16},
    {0x540002, 0x117, 2, 16},
    {0x540003, 0x11F, 2, 16},
    {0x540004, 0x125, 2, 16},
    {0x540005, 0x128, 2, 16},
    {0x540100, 0x102, 1, 8},
    {0x540101, 0x103, 1, 8},
    {0x540102, 0x117, 1, 8},
    {0x540103, 0x11F, 1, 8},
    {0x540104, 0x125, 1, 8},
    {0x540105, 0x128, 1, 8},
    {0x540108, 0x12A, 1, 8},
    {0x540208, 0x12A, 2, 16},
    // Phoenix
    {0x4C0003, 0x1FE, 1, 8},
    {0x4C0004, 0x1FF, 1, 8},
    {0x4C0005, 0x1FF, 1, 8},
    {0x4C0006, 0x200, 1, 8},
    {0x4C0007, 0x201, 1, 8},
    {0x4C0009, 0x201, 1, 8},
    {0x4C0008, 0x1FD, 1, 8},
    // Rembrandt
    {0x450004, 0xDB, 1, 8},
    {0x450005, 0xDB, 1, 8},
    // Cezanne
    {0x400001, 0xC1, 1, 8},
    {0x400004, 0xC8, 1, 8},
    {0x400005, 0xC8, 1, 8},
    // Vermeer, Chagall, Milan
    {0x380005, 0xAC, 8, 64},
    {0x380505, 0xAC, 4, 32},
    {0x380605, 0xAC, 4, 24},
    {0x380705, 0xAC, 2, 16},
    {0x380805, 0xAC, 2, 16},
    {0x380804, 0xA9, 2, 16},
    {0x380904, 0xA9, 1, 8},
    {0x380905, 0xAC, 1, 8},
    // Van Gogh
    {0x3F0000, 0x8E, 1, 4},
    // Renoir
    {0x370000, 0xC0, 2, 8},
    {0x370001, 0xC0, 2, 8},
    {0x370002, 0xC0, 2, 8},
    {0x370003, 0xC0, 2, 8},
    {0x370004, 0xC0, 2, 8},
    {0x370005, 0xC7, 2, 8},
    // Matisse, Castle Peak, Rome
    {0x240802, 0x93, 4, 16},
    {0x240803, 0x93, 4, 16},
    {0x240703, 0x93, 4, 16},
    {0x240902, 0x93, 2, 8},
    {0x240903, 0x93, 2, 8},
    {0x240003, 0x93, 16, 64},
    {0x240503, 0x93, 8, 32},
    {0x240603, 0x93, 8, 24},
    // Raven Ridge, Picasso
    {0x1E0004, 0x64, 1, 4},
};

// Versions seen in the field whose per-core arrays are not known: they keep the unsupported
// layout, as every version missing from the table above does.
constexpr uint32_t kVersionsWithoutLayout[] = {
    0x400002, 0x400003, 0x2D0803, 0x2D0903, 0x2D0008, 0x260001, 0x1E0001, 0x1E0002,
    0x1E0003, 0x1E0005, 0x1E000A, 0x1E0101, 0x190001, 0x190101, 0x190201,
};

const std::map<uint32_t, PmTableLayout>& LayoutsByVersion() {
    static const std::map<uint32_t, PmTableLayout> layouts = [] {
        std::map<uint32_t, PmTableLayout> byVersion;
        for (const auto& row : kPmTableVersions) {
            byVersion.emplace(row.version, PmTableLayout::FromBase(row.base, row.groups, row.cores));
        }
        for (uint32_t version : kVersionsWithoutLayout) {
            byVersion.emplace(version, kUnsupportedPmTableLayout);
        }
        return byVersion;
    }();
    return layouts;
}

}  // namespace

const PmTableLayout& PmTableLayoutForVersion(uint32_t version) {
    const auto& layouts = LayoutsByVersion();
    const auto found = layouts.find(version);
    return found == layouts.end() ? kUnsupportedPmTableLayout : found->second;
}
