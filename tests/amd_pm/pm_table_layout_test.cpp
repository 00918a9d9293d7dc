// The per-core array positions by table version, and the versions that have none.
#include "amd/pm_table_layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct LayoutRow {
    uint32_t version;
    uint32_t power, voltage, temperature, groups, cores;
};

// One row per distinct layout shape of each generation, worked out from base + cores arrays.
constexpr LayoutRow kRows[] = {
    {0x620105, 0x12D, 0x135, 0x13D, 1, 8},    // Granite Ridge, one CCD
    {0x620205, 0x12D, 0x13D, 0x14D, 2, 16},   // Granite Ridge, two CCDs
    {0x5D0008, 0x276, 0x282, 0x28E, 2, 12},   // Strix Point
    {0x5C0002, 0x153, 0x1B3, 0x213, 12, 96},  // Turin
    {0x5C0403, 0x156, 0x166, 0x176, 2, 16},
    {0x470004, 0x135, 0x195, 0x1F5, 12, 96},  // Genoa
    {0x470304, 0x135, 0x155, 0x175, 4, 32},
    {0x540000, 0x102, 0x112, 0x122, 2, 16},   // Raphael
    {0x540105, 0x128, 0x130, 0x138, 1, 8},
    {0x540108, 0x12A, 0x132, 0x13A, 1, 8},
    {0x540208, 0x12A, 0x13A, 0x14A, 2, 16},
    {0x4C0003, 0x1FE, 0x206, 0x20E, 1, 8},    // Phoenix
    {0x4C0005, 0x1FF, 0x207, 0x20F, 1, 8},
    {0x4C0008, 0x1FD, 0x205, 0x20D, 1, 8},
    {0x4C0009, 0x201, 0x209, 0x211, 1, 8},
    {0x450005, 0xDB, 0xE3, 0xEB, 1, 8},       // Rembrandt
    {0x400001, 0xC1, 0xC9, 0xD1, 1, 8},       // Cezanne
    {0x400005, 0xC8, 0xD0, 0xD8, 1, 8},
    {0x380005, 0xAC, 0xEC, 0x12C, 8, 64},     // Chagall, Vermeer
    {0x380605, 0xAC, 0xC4, 0xDC, 4, 24},
    {0x380805, 0xAC, 0xBC, 0xCC, 2, 16},
    {0x380804, 0xA9, 0xB9, 0xC9, 2, 16},
    {0x380904, 0xA9, 0xB1, 0xB9, 1, 8},
    {0x380905, 0xAC, 0xB4, 0xBC, 1, 8},
    {0x3F0000, 0x8E, 0x92, 0x96, 1, 4},       // Van Gogh
    {0x370000, 0xC0, 0xC8, 0xD0, 2, 8},       // Renoir
    {0x370004, 0xC0, 0xC8, 0xD0, 2, 8},
    {0x370005, 0xC7, 0xCF, 0xD7, 2, 8},
    {0x240703, 0x93, 0xA3, 0xB3, 4, 16},      // Matisse, Castle Peak, Rome
    {0x240903, 0x93, 0x9B, 0xA3, 2, 8},
    {0x240003, 0x93, 0xD3, 0x113, 16, 64},
    {0x240603, 0x93, 0xAB, 0xC3, 8, 24},
    {0x1E0004, 0x64, 0x68, 0x6C, 1, 4},       // Raven Ridge
};

TEST(PmTableLayout, KnownVersionsPlaceTheirCoreArrays) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(::testing::Message() << "version 0x" << std::hex << row.version);
        const PmTableLayout& layout = PmTableLayoutForVersion(row.version);
        EXPECT_EQ(layout.powerOffset, row.power);
        EXPECT_EQ(layout.voltageOffset, row.voltage);
        EXPECT_EQ(layout.temperatureOffset, row.temperature);
        EXPECT_EQ(layout.groupCount, row.groups);
        EXPECT_EQ(layout.coreCount, row.cores);
    }
}

TEST(PmTableLayout, UnknownAndListedVersionsGetNegativeOffsets) {
    // The versions known to have no usable layout, a neighbour of a known one, and nonsense.
    constexpr uint32_t kVersions[] = {0x400002, 0x400003, 0x2D0803, 0x2D0903, 0x2D0008, 0x260001, 0x1E0001,
                                      0x1E0002, 0x1E0003, 0x1E0005, 0x1E000A, 0x1E0101, 0x190001, 0x190101,
                                      0x190201, 0x370006, 0x540206, 0, 0xFFFFFFFF};
    for (uint32_t version : kVersions) {
        SCOPED_TRACE(::testing::Message() << "version 0x" << std::hex << version);
        const PmTableLayout& layout = PmTableLayoutForVersion(version);
        EXPECT_EQ(PmTableOffset(layout.temperatureOffset), -3);
        EXPECT_EQ(PmTableOffset(layout.voltageOffset), -2);
        EXPECT_EQ(PmTableOffset(layout.powerOffset), -1);
    }
}

}  // namespace
