// The bytes of a PM table as an SMU writes them: little-endian 32-bit floats. The first six
// entries hold the package's limits and values (PPT limit and power in watts, TDC limit and
// current in amperes, thermal limit and hottest temperature in degrees); the per-core arrays
// lie where the table's layout puts them, with 0.0 in the slots of disabled cores.
#pragma once

#include <cstdint>
#include <map>

#include "sim/smu_firmware.h"

namespace sim {

struct PmCoreReading {
    float watts = 0, volts = 0, degrees = 0;
};

struct PmPackageReading {
    float pptLimit = 0, ppt = 0, tdcLimit = 0, tdc = 0, thermalLimit = 0, hottest = 0;
};

// Fills size bytes at to: zero, then the package entries, then the core slots that cores
// names (slots outside the layout are left out).
void WritePmTable(uint8_t* to, uint32_t size, const PmTableLayout& layout, const PmPackageReading& package,
                  const std::map<uint32_t, PmCoreReading>& cores);

}  // namespace sim
