// PCI configuration-space header registers read while enumerating functions.
#pragma once

#include <cstdint>

namespace ardentis::pci {

// These are the bounds of the device and function loops inside each scanned bus.
inline constexpr uint32_t kDevicesPerBus = 32;
inline constexpr uint32_t kFunctionsPerDevice = 8;

// Dword 0x00 holds the vendor ID in its low 16 bits and the device ID in its high 16: 0x12345678
// gives vendor 0x5678 and device 0x1234.
inline constexpr uint32_t REG_ID = 0x00;
inline constexpr uint32_t   ID_VENDOR_MASK = 0x0000FFFF;
inline constexpr uint32_t   ID_DEVICE_SHIFT = 16;

// Dword 0x08 holds four bytes: the revision in bits 7..0 and the interface, sub-class and class in
// the higher bytes, each shifted down and masked with CLASS_BYTE_MASK.
inline constexpr uint32_t REG_CLASS = 0x08;
inline constexpr uint32_t   CLASS_REVISION_MASK = 0x000000FF;
inline constexpr uint32_t   CLASS_PROG_IF_SHIFT = 8;
inline constexpr uint32_t   CLASS_SUBCLASS_SHIFT = 16;
inline constexpr uint32_t   CLASS_CODE_SHIFT = 24;
inline constexpr uint32_t   CLASS_BYTE_MASK = 0xFF;

inline constexpr uint32_t REG_HEADER = 0x0C;
// Bit 23 of dword 0x0C is bit 7 of the header-type byte; when it is clear, function 0 is the only
// function of its device.
inline constexpr uint32_t   HEADER_MULTI_FUNCTION = 1u << 23;

// Dword 0x2C holds the subsystem vendor ID in its low 16 bits and the subsystem device ID in its
// high 16.
inline constexpr uint32_t REG_SUBSYSTEM = 0x2C;
inline constexpr uint32_t   SUBSYSTEM_VENDOR_MASK = 0x0000FFFF;
inline constexpr uint32_t   SUBSYSTEM_DEVICE_SHIFT = 16;

}  // namespace ardentis::pci
