#include "driver/host/ecam_windows.h"

#include <cstring>

namespace pelmix_host {

namespace {

// MCFG: the 36-byte header, 8 reserved bytes, then 16-byte allocations.
constexpr size_t kMcfgEntriesOffset = 44;
constexpr size_t kMcfgEntryBytes = 16;
constexpr size_t kEntryBase = 0;
constexpr size_t kEntrySegment = 8;
constexpr size_t kEntryStartBus = 10;
constexpr size_t kEntryEndBus = 11;

constexpr unsigned kBusShift = 20;
constexpr unsigned kFunctionShift = 12;  // bus, device and function together: busDevfn << 12

}  // namespace

std::vector<EcamWindow> EcamWindowsFromMcfg(const uint8_t* table, size_t size) {
    std::vector<EcamWindow> windows;
    if (table == nullptr) {
        return windows;
    }
    for (size_t at = kMcfgEntriesOffset; at + kMcfgEntryBytes <= size; at += kMcfgEntryBytes) {
        const uint8_t* entry = table + at;
        uint64_t base = 0;
        uint16_t segment = 0;
        std::memcpy(&base, entry + kEntryBase, sizeof(base));
        std::memcpy(&segment, entry + kEntrySegment, sizeof(segment));
        const uint8_t startBus = entry[kEntryStartBus];
        const uint8_t endBus = entry[kEntryEndBus];
        const uint64_t first = base + (uint64_t(startBus) << kBusShift);
        const uint64_t end = base + ((uint64_t(endBus) + 1) << kBusShift);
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
        found.busDevfn = static_cast<uint32_t>(at >> kFunctionShift) + (uint32_t(window.startBus) << 8);
        found.offset = static_cast<uint32_t>(at & (kConfigSpaceBytes - 1));
        return true;
    }
    return false;
}

}  // namespace pelmix_host
