/*
 * Each bus takes 1 MiB of a window and each function 4 KiB, so an ECAM address splits into a
 * bus-devfn index and a register offset.
 */
#include "driver/host/ecam_windows.h"

#include <cstring>

#include "driver/acpi-tables.h"

namespace pelmix_host {

namespace {

constexpr unsigned kBusShift = 20;
constexpr unsigned kFunctionShift = 12;  // bus, device and function together: busDevfn << 12

}  // namespace

std::vector<EcamWindow> EcamWindowsFromMcfg(const uint8_t* table, size_t size) {
    std::vector<EcamWindow> windows;
    if (table == nullptr) {
        return windows;
    }
    // Entries are copied out because the table bytes need not be aligned; a trailing partial entry
    // is skipped.
    for (size_t at = MCFG_ENTRIES_OFFSET; at + sizeof(McfgAllocation) <= size; at += sizeof(McfgAllocation)) {
        McfgAllocation entry;
        std::memcpy(&entry, table + at, sizeof(entry));
        const uint64_t base = entry.baseAddress;
        const uint16_t segment = entry.segmentGroup;
        const uint8_t startBus = entry.startBus;
        const uint8_t endBus = entry.endBus;
        const uint64_t first = base + (uint64_t(startBus) << kBusShift);
        const uint64_t end = base + ((uint64_t(endBus) + 1) << kBusShift);
        // end <= first catches a sum that wrapped past 2^64. For example, base 0xE0000000 with
        // buses 0 to 0xFF gives 0xE0000000 to 0xF0000000.
        if (endBus < startBus || first < base || end <= first) {
            continue;
        }
        windows.push_back({first, end, segment, startBus});
    }
    return windows;
}

bool LocateConfig(const std::vector<EcamWindow>& windows, uint64_t physical, ConfigAddress& found) {
    for (const EcamWindow& window : windows) {
        if (physical < window.first || physical >= window.end) {
            continue;
        }
        const uint64_t at = physical - window.first;
        found.segment = window.segment;
        // The index counts from startBus, so startBus is added back: startBus 0x10 and at 0x123000
        // give 0x1123, which is bus 0x11, devfn 0x23.
        found.busDevfn = static_cast<uint32_t>(at >> kFunctionShift) + (uint32_t(window.startBus) << 8);
        found.offset = static_cast<uint32_t>(at & (kConfigSpaceBytes - 1));
        return true;
    }
    return false;
}

}  // namespace pelmix_host
