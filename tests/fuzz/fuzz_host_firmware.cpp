// What the kernel-interface glue reads from firmware and the kernel before it maps anything:
// the MCFG table (configuration space windows) and /proc/iomem (system RAM), on arbitrary bytes.
// Every address found in a window must lead back into it; RAM ranges must be well formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/host/ecam_windows.h"
#include "driver/host/system_ram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto windows = pelmix_host::EcamWindowsFromMcfg(data, size);
    for (const pelmix_host::EcamWindow& window : windows) {
        if (window.end <= window.first) __builtin_trap();
        for (uint64_t physical : {window.first, window.end - 1, window.first + (window.end - window.first) / 2}) {
            pelmix_host::ConfigAddress at{};
            if (!pelmix_host::LocateConfig(windows, physical, at) || at.offset >= pelmix_host::kConfigSpaceBytes ||
                at.busDevfn > 0xFFFF) {
                __builtin_trap();
            }
        }
    }
    const auto ram = pelmix_host::SystemRamFromIomem(std::string(reinterpret_cast<const char*>(data), size));
    for (const pelmix_host::MemoryRange& range : ram) {
        if (range.first > range.last || !pelmix_host::Touches(ram, range.first, 1)) __builtin_trap();
    }
    return 0;
}
