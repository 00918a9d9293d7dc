/*
 * Builds little-endian byte images of ACPI and MP firmware tables. Each ACPI table starts from
 * AcpiTable's common 36-byte header, gets its own fields at fixed offsets and ends with
 * SetAcpiChecksum, which must come last because any later write would break the sum. MP entries
 * are built one by one into an MpTable; BuildMpConfigTable then puts the header in front of them
 * and checksums the whole. The floating pointer is checksummed on its own.
 */
#include "sim/firmware_tables.h"

#include <cstring>

namespace sim {

namespace {

constexpr uint32_t kAcpiChecksumOffset = 9;

// FADT of revision 4 (244 bytes): PM timer block, its length and the extended address.
constexpr uint32_t kFadtSize = 244;
constexpr uint8_t kFadtRevision = 4;
constexpr uint32_t kFadtPmTmrBlk = 76;
constexpr uint32_t kFadtPmTmrLen = 91;
constexpr uint32_t kFadtXPmTmrBlk = 208;

constexpr uint32_t kHpetTableSize = 56;
constexpr uint32_t kHpetEventTimerBlockId = 36;
constexpr uint32_t kHpetBaseAddress = 40;  // generic address structure
constexpr uint32_t kHpetBlockIdValue = 0x8086A201;

constexpr uint32_t kMcfgEntriesOffset = 44;
constexpr uint32_t kMcfgEntrySize = 16;

constexpr uint32_t kMpHeaderSize = 44;
constexpr uint8_t kMpRevision = 4;  // Intel MP tables, version 1.4

// Writes value least significant byte first over size bytes; offset + size must lie within bytes,
// since indexing is unchecked.
void Put(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int size) {
    for (int i = 0; i < size; i++) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Text longer than size is cut, shorter text is padded with pad, and no terminating zero is
// written.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text, size_t size, char pad) {
    for (size_t i = 0; i < size; i++) bytes[offset + i] = static_cast<uint8_t>(i < text.size() ? text[i] : pad);
}

std::vector<uint8_t> AcpiTable(const char* signature, uint32_t length, uint8_t revision, const std::string& oemId) {
    // Zero-filled, so every field a builder leaves alone reads 0.
    std::vector<uint8_t> t(length, 0);
    PutText(t, 0, signature, 4, ' ');
    Put(t, 4, length, 4);
    t[8] = revision;
    PutText(t, 10, oemId, 6, ' ');
    PutText(t, 16, "SIMBOARD", 8, ' ');
    Put(t, 24, 1, 4);                 // OEM revision
    PutText(t, 28, "SIM ", 4, ' ');   // creator
    Put(t, 32, 0x20240101, 4);        // creator revision
    return t;
}

uint8_t Checksum(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    uint8_t sum = 0;
    // Byte sum modulo 256 over [from, from + count).
    for (size_t i = from; i < from + count; i++) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

}  // namespace

void SetAcpiChecksum(std::vector<uint8_t>& table) {
    // A table too short to hold offset 9 is left untouched.
    if (table.size() <= kAcpiChecksumOffset) return;
    // Zeroing the byte first keeps it out of the sum; storing the negated sum then brings the
    // total to 0 mod 256, so a sum of 0x37 stores 0xC9.
    table[kAcpiChecksumOffset] = 0;
    table[kAcpiChecksumOffset] = static_cast<uint8_t>(-Checksum(table, 0, table.size()));
}

std::vector<uint8_t> BuildFadt(uint32_t pmTimerPort, const std::string& oemId) {
    std::vector<uint8_t> t = AcpiTable("FACP", kFadtSize, kFadtRevision, oemId);
    // A port of 0 leaves all the PM timer fields zero.
    if (pmTimerPort != 0) {
        Put(t, kFadtPmTmrBlk, pmTimerPort, 4);
        t[kFadtPmTmrLen] = 4;
        // Generic address: system I/O space, 32 bits wide, dword access.
        t[kFadtXPmTmrBlk] = 1;
        t[kFadtXPmTmrBlk + 1] = 32;
        t[kFadtXPmTmrBlk + 3] = 3;
        Put(t, kFadtXPmTmrBlk + 4, pmTimerPort, 8);
    }
    SetAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> BuildHpetTable(uint64_t base, const std::string& oemId) {
    std::vector<uint8_t> t = AcpiTable("HPET", kHpetTableSize, 1, oemId);
    Put(t, kHpetEventTimerBlockId, kHpetBlockIdValue, 4);
    t[kHpetBaseAddress] = 0;       // system memory
    t[kHpetBaseAddress + 1] = 64;  // register width
    Put(t, kHpetBaseAddress + 4, base, 8);
    Put(t, 53, 0x80, 2);  // minimum clock tick
    SetAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> BuildMcfg(const std::vector<McfgEntry>& entries, const std::string& oemId) {
    // The length grows by 16 bytes per entry after the 44-byte prefix, so two entries give 76
    // bytes.
    std::vector<uint8_t> t =
        AcpiTable("MCFG", kMcfgEntriesOffset + kMcfgEntrySize * static_cast<uint32_t>(entries.size()), 1, oemId);
    size_t at = kMcfgEntriesOffset;
    for (const McfgEntry& e : entries) {
        Put(t, at, e.base, 8);
        Put(t, at + 8, e.segment, 2);
        t[at + 10] = e.startBus;
        t[at + 11] = e.endBus;
        at += kMcfgEntrySize;
    }
    SetAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> MpProcessorEntry(uint8_t apicId, uint8_t apicVersion, uint8_t flags, uint32_t signature,
                                      uint32_t features) {
    std::vector<uint8_t> e(20, 0);
    // Byte 0 of each entry is its type.
    e[0] = 0;
    e[1] = apicId;
    e[2] = apicVersion;
    e[3] = flags;
    Put(e, 4, signature, 4);
    Put(e, 8, features, 4);
    return e;
}

std::vector<uint8_t> MpBusEntry(uint8_t id, const std::string& type) {
    std::vector<uint8_t> e(8, 0);
    e[0] = 1;
    e[1] = id;
    PutText(e, 2, type, 6, ' ');
    return e;
}

std::vector<uint8_t> MpIoApicEntry(uint8_t id, uint8_t version, uint8_t flags, uint32_t address) {
    std::vector<uint8_t> e(8, 0);
    e[0] = 2;
    e[1] = id;
    e[2] = version;
    e[3] = flags;
    Put(e, 4, address, 4);
    return e;
}

std::vector<uint8_t> MpInterruptEntry(uint8_t type, uint8_t interruptType, uint16_t flags, uint8_t bus,
                                      uint8_t irq, uint8_t apicId, uint8_t pin) {
    std::vector<uint8_t> e(8, 0);
    e[0] = type;
    e[1] = interruptType;
    Put(e, 2, flags, 2);
    e[4] = bus;
    e[5] = irq;
    e[6] = apicId;
    e[7] = pin;
    return e;
}

std::vector<uint8_t> BuildMpConfigTable(const MpTable& table) {
    std::vector<uint8_t> t(kMpHeaderSize, 0);
    // The entries are appended before the header fields are written, so t.size() already counts
    // them when the length at offset 4 is stored.
    for (const auto& entry : table.entries) t.insert(t.end(), entry.begin(), entry.end());
    PutText(t, 0, "PCMP", 4, ' ');
    Put(t, 4, t.size(), 2);
    t[6] = kMpRevision;
    PutText(t, 8, table.oemId, 8, ' ');
    PutText(t, 16, table.productId, 12, ' ');
    // Entry count at offset 34; Put keeps only its low 16 bits, as it does for the length.
    Put(t, 34, table.entries.size(), 2);
    Put(t, 36, table.localApic, 4);
    // The checksum at offset 7 is computed last, over the whole table while that byte is still 0,
    // so all the bytes add up to 0.
    t[7] = static_cast<uint8_t>(-Checksum(t, 0, t.size()));
    return t;
}

std::vector<uint8_t> BuildMpFloatingPointer(uint32_t configTableAddress) {
    std::vector<uint8_t> f(16, 0);
    PutText(f, 0, "_MP_", 4, ' ');
    Put(f, 4, configTableAddress, 4);
    f[8] = 1;  // length in 16-byte paragraphs
    f[9] = kMpRevision;
    // Same rule: byte 10 is 0 while all 16 bytes are summed, then it is set to their negated sum.
    f[10] = static_cast<uint8_t>(-Checksum(f, 0, f.size()));
    return f;
}

}  // namespace sim
