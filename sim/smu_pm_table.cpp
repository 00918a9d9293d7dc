/*
 * Serializes package and per-core readings into a PM table buffer. WritePmTable zeroes the buffer,
 * then writes each float through Put, which drops any entry that would end past size.
 */
#include "sim/smu_pm_table.h"

#include <cstring>

namespace sim {

namespace {

enum PackageEntry : uint32_t { kPptLimit, kPpt, kTdcLimit, kTdc, kThermalLimit, kThermal, kPackageEntries };

// The 64-bit product keeps a large entry from wrapping. With size 652, entry 162 ends exactly at
// byte 652 and is written, while entry 163 is skipped.
void Put(uint8_t* to, uint32_t size, uint32_t entry, float value) {
    if ((uint64_t(entry) + 1) * 4 <= size) std::memcpy(to + entry * 4, &value, 4);
}

}  // namespace

void WritePmTable(uint8_t* to, uint32_t size, const PmTableLayout& layout, const PmPackageReading& package,
                  const std::map<uint32_t, PmCoreReading>& cores) {
    std::memset(to, 0, size);
    const float entries[kPackageEntries] = {package.pptLimit,     package.ppt,    package.tdcLimit,
                                            package.tdc,          package.thermalLimit, package.hottest};
    for (uint32_t i = 0; i < kPackageEntries; i++) Put(to, size, i, entries[i]);
    if (layout.coreSlots == 0) return;
    for (const auto& [slot, core] : cores) {
        // Slots at or beyond coreSlots are skipped, and missing slots keep the 0.0 from the
        // memset.
        if (slot >= layout.coreSlots) continue;
        Put(to, size, layout.coresAt + slot, core.watts);
        Put(to, size, layout.coresAt + layout.coreSlots + slot, core.volts);
        Put(to, size, layout.coresAt + 2 * layout.coreSlots + slot, core.degrees);
    }
}

}  // namespace sim
