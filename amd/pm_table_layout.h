// Where the per-core arrays of an SMU power-management table lie, by table version. Every
// offset counts float entries from the first entry after the table's 8-byte header.
#pragma once

#include <cstdint>

struct PmTableLayout {
    uint32_t temperatureOffset;
    uint32_t voltageOffset;
    uint32_t powerOffset;
    uint32_t groupCount;
    uint32_t coreCount;

    // From the start of the power array and the core count: the voltage array follows the
    // power array and the temperature array the voltage array, one entry per core slot each.
    static constexpr PmTableLayout FromBase(uint32_t base, uint32_t groups, uint32_t cores) {
        return {base + 2 * cores, base + cores, base, groups, cores};
    }
};

// The layout of a version nobody knows: every offset is negative as a signed 32-bit number
// (temperature -3, voltage -2, power -1), so no sensor can use it.
inline constexpr PmTableLayout kUnsupportedPmTableLayout = PmTableLayout::FromBase(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);

// The layout of a table version; kUnsupportedPmTableLayout for versions not in the table.
const PmTableLayout& PmTableLayoutForVersion(uint32_t version);

// An offset as the sensors take it: signed, negative for the unsupported layout.
inline int32_t PmTableOffset(uint32_t offset) { return static_cast<int32_t>(offset); }
