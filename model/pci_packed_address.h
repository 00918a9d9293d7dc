// A PCI configuration dword named by one 32-bit key, the form the register caches and the
// register dump use: enable bit 31, extended offset bits 11..8 in 27..24, bus in 23..16,
// device in 15..11, function in 10..8, offset bits 7..0 in 7..0.
#pragma once

#include <cstdint>

namespace ardentis {

inline constexpr uint32_t kPciPackedEnable = 0x80000000;
inline constexpr uint32_t kPciBusMask = 0xFF;        // 8 bits
inline constexpr uint32_t kPciDeviceMask = 0x1F;     // 5 bits
inline constexpr uint32_t kPciFunctionMask = 0x7;    // 3 bits
inline constexpr uint32_t kPciOffsetLowMask = 0xFF;  // offset bits 7..0
inline constexpr uint32_t kPciOffsetHighMask = 0xF00;  // offset bits 11..8
inline constexpr unsigned kPciOffsetHighShift = 16;    // ... move to bits 27..24
inline constexpr unsigned kPciBusShift = 16;
inline constexpr unsigned kPciDeviceShift = 11;
inline constexpr unsigned kPciFunctionShift = 8;

struct PciRegisterLocation {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t offset = 0;  // 12 bits
};

// Fields wider than their slot are cut to it, so they cannot spill into a neighbour.
constexpr uint32_t PackPciAddress(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) {
    return kPciPackedEnable | ((offset & kPciOffsetHighMask) << kPciOffsetHighShift) |
           ((bus & kPciBusMask) << kPciBusShift) | ((device & kPciDeviceMask) << kPciDeviceShift) |
           ((function & kPciFunctionMask) << kPciFunctionShift) | (offset & kPciOffsetLowMask);
}

constexpr PciRegisterLocation UnpackPciAddress(uint32_t packed) {
    PciRegisterLocation at;
    at.bus = (packed >> kPciBusShift) & kPciBusMask;
    at.device = (packed >> kPciDeviceShift) & kPciDeviceMask;
    at.function = (packed >> kPciFunctionShift) & kPciFunctionMask;
    at.offset = ((packed >> kPciOffsetHighShift) & kPciOffsetHighMask) | (packed & kPciOffsetLowMask);
    return at;
}

}  // namespace ardentis
