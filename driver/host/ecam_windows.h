// Where configuration space lies in physical memory: the ECAM windows of the ACPI MCFG table,
// and the way back from a physical address to the PCI function and register behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmix_host {

struct EcamWindow {
    uint64_t first;  // physical address of (startBus, 0, 0) offset 0
    uint64_t end;    // one past (endBus, 31, 7) offset 4095
    uint16_t segment;
    uint8_t startBus;
};

// The windows of an MCFG table (`size` bytes as the kernel gives it); allocations that end before
// they start or run past the address space are left out.
std::vector<EcamWindow> EcamWindowsFromMcfg(const uint8_t* table, size_t size);

struct ConfigAddress {
    uint16_t segment;
    uint32_t busDevfn;  // bus << 8 | device << 3 | function
    uint32_t offset;    // 0..4095 within the function
};

// The function and register at `physical`, when a window holds it.
bool LocateConfig(const std::vector<EcamWindow>& windows, uint64_t physical, ConfigAddress& found);

// Bytes from `offset` to the end of its function's 4 KiB of configuration space.
constexpr uint32_t kConfigSpaceBytes = 4096;

}  // namespace pelmix_host
