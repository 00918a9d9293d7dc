// Records of the MultiProcessor Specification 1.4 configuration table, byte for byte as the
// firmware lays them out (little-endian, no padding).
#pragma once

#include <cstdint>

// The 44-byte MP configuration table header.
struct ImpsHeader {
    char signature[4];              // "PCMP"
    uint16_t baseTableLength;       // header and base entries, in bytes
    uint8_t specRevision;
    uint8_t checksum;
    char oemId[8];
    char productId[12];
    uint32_t oemTablePointer;
    uint16_t oemTableSize;
    uint16_t entryCount;
    uint32_t localApicAddress;
    uint16_t extendedTableLength;
    uint8_t extendedTableChecksum;
    uint8_t reserved;
};
static_assert(sizeof(ImpsHeader) == 44);

// Base-table entry types (first byte of every entry).
inline constexpr uint8_t kImpsEntryProcessor = 0;
inline constexpr uint8_t kImpsEntryBus = 1;
inline constexpr uint8_t kImpsEntryIoApic = 2;
inline constexpr uint8_t kImpsEntryIoInterrupt = 3;
inline constexpr uint8_t kImpsEntryLocalInterrupt = 4;

inline constexpr uint32_t kImpsProcessorEntrySize = 20;
inline constexpr uint32_t kImpsShortEntrySize = 8;  // every other type, known or not

struct ImpsProcessor {
    uint8_t type;
    uint8_t localApicId;
    uint8_t localApicVersion;
    uint8_t cpuFlags;
        static constexpr uint8_t kCpuFlagEnabled = 0x01;
        static constexpr uint8_t kCpuFlagBootstrap = 0x02;
    uint32_t cpuSignature;
    uint32_t featureFlags;
    uint8_t reserved[8];
};
static_assert(sizeof(ImpsProcessor) == kImpsProcessorEntrySize);

struct ImpsBus {
    uint8_t type;
    uint8_t busId;
    char busType[6];  // "PCI   ", "ISA   ", ...
};
static_assert(sizeof(ImpsBus) == kImpsShortEntrySize);

struct ImpsIoApic {
    uint8_t type;
    uint8_t ioApicId;
    uint8_t ioApicVersion;
    uint8_t flags;  // bit 0: usable
    uint32_t address;
};
static_assert(sizeof(ImpsIoApic) == kImpsShortEntrySize);

struct ImpsIoInterruptAssignment {
    uint8_t type;
    uint8_t interruptType;
    uint16_t flags;  // polarity and trigger mode
    uint8_t sourceBusId;
    uint8_t sourceBusIrq;
    uint8_t destinationIoApicId;
    uint8_t destinationIoApicIntin;
};
static_assert(sizeof(ImpsIoInterruptAssignment) == kImpsShortEntrySize);

struct ImpsLocalInterruptAssignment {
    uint8_t type;
    uint8_t interruptType;
    uint16_t flags;
    uint8_t sourceBusId;
    uint8_t sourceBusIrq;
    uint8_t destinationLocalApicId;  // 0xFF: every local APIC
    uint8_t destinationLocalApicLintin;
};
static_assert(sizeof(ImpsLocalInterruptAssignment) == kImpsShortEntrySize);
