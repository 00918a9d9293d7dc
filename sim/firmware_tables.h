// Bytes of the firmware tables the simulated machine builds from key fields: the ACPI FADT,
// HPET and MCFG tables and the MP floating pointer with its configuration table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct McfgEntry {
    uint64_t base = 0;
    uint16_t segment = 0;
    uint8_t startBus = 0, endBus = 255;
};

std::vector<uint8_t> BuildFadt(uint32_t pmTimerPort, const std::string& oemId);
std::vector<uint8_t> BuildHpetTable(uint64_t base, const std::string& oemId);
std::vector<uint8_t> BuildMcfg(const std::vector<McfgEntry>& entries, const std::string& oemId);
// Sets the checksum byte (offset 9) so that the table's bytes add up to 0.
void SetAcpiChecksum(std::vector<uint8_t>& table);

struct MpTable {
    std::string oemId = "INTEL";
    std::string productId = "";
    uint32_t localApic = 0xFEE00000;
    std::vector<std::vector<uint8_t>> entries;  // base-table entries in order, 20 or 8 bytes
};

// Processor entry (type 0, 20 bytes).
std::vector<uint8_t> MpProcessorEntry(uint8_t apicId, uint8_t apicVersion, uint8_t flags, uint32_t signature,
                                      uint32_t features);
// Bus entry (type 1, 8 bytes): the bus type is a 6-character name padded with blanks.
std::vector<uint8_t> MpBusEntry(uint8_t id, const std::string& type);
// I/O APIC entry (type 2, 8 bytes).
std::vector<uint8_t> MpIoApicEntry(uint8_t id, uint8_t version, uint8_t flags, uint32_t address);
// Interrupt assignment entries: type 3 (I/O) or 4 (local), 8 bytes.
std::vector<uint8_t> MpInterruptEntry(uint8_t type, uint8_t interruptType, uint16_t flags, uint8_t bus,
                                      uint8_t irq, uint8_t apicId, uint8_t pin);

// The 44-byte header followed by the entries.
std::vector<uint8_t> BuildMpConfigTable(const MpTable& table);
// The 16-byte floating pointer structure pointing at the configuration table.
std::vector<uint8_t> BuildMpFloatingPointer(uint32_t configTableAddress);

}  // namespace sim
