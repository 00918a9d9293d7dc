/*
 * Fills a CacheInfo of four levels, either from the cache-parameter leaves or from the descriptor
 * bytes of leaf 2. DecodeCacheParameters derives each leaf's geometry from bit fields and stores
 * it by level and type. DecodeCacheDescriptors looks each descriptor byte up in a fixed table and
 * copies that row's size, ways and line size into the level the row names. In both, a later entry
 * for the same level overwrites an earlier one, and unknown levels or codes change nothing.
 */
#include "engine/intel_cache_descriptors.h"

#include "engine/gp_reg_info.h"

#include <algorithm>
#include <iterator>

namespace ardentis::intel {

namespace {

// Leaf 4 fields.
constexpr BitField kCacheEaxType{4, 0};  // 1 data, 2 instruction, 3 unified
constexpr BitField kCacheEaxLevel{7, 5};
constexpr BitField kCacheEaxFullyAssociative{9, 9};
constexpr BitField kCacheEaxThreadsSharing{25, 14};  // minus 1
constexpr BitField kCacheEbxWays{31, 22};            // minus 1
constexpr BitField kCacheEbxPartitions{21, 12};      // minus 1
constexpr BitField kCacheEbxLineSize{11, 0};         // minus 1
constexpr uint32_t kTypeData = 1;
constexpr uint32_t kTypeInstruction = 2;
constexpr uint32_t kTypeUnified = 3;

constexpr uint32_t kRegisterInvalidBit = 31;  // leaf 2: this register holds no descriptors

// Names which CacheInfo member a descriptor row fills.
enum class Level : uint8_t { L1Data, L1Instruction, L2, L3 };

// One table row: a descriptor code byte and the cache geometry it stands for.
struct Descriptor {
    uint8_t code;
    Level level;
    uint32_t sizeKb;
    uint32_t ways;
    uint32_t lineSize;
};

// Intel's cache descriptors (Software Developer's Manual, CPUID leaf 2); TLB, prefetch and
// trace-cache descriptors carry no cache size and are left out.
constexpr Descriptor kDescriptors[] = {
    {0x06, Level::L1Instruction, 8, 4, 32},   {0x08, Level::L1Instruction, 16, 4, 32},
    {0x09, Level::L1Instruction, 32, 4, 64},  {0x0A, Level::L1Data, 8, 2, 32},
    {0x0C, Level::L1Data, 16, 4, 32},         {0x0D, Level::L1Data, 16, 4, 64},
    {0x0E, Level::L1Data, 24, 6, 64},         {0x1D, Level::L2, 128, 2, 64},
    {0x21, Level::L2, 256, 8, 64},            {0x22, Level::L3, 512, 4, 64},
    {0x23, Level::L3, 1024, 8, 64},           {0x24, Level::L2, 1024, 16, 64},
    {0x25, Level::L3, 2048, 8, 64},           {0x29, Level::L3, 4096, 8, 64},
    {0x2C, Level::L1Data, 32, 8, 64},         {0x30, Level::L1Instruction, 32, 8, 64},
    {0x39, Level::L2, 128, 4, 64},            {0x3A, Level::L2, 192, 6, 64},
    {0x3B, Level::L2, 128, 2, 64},            {0x3C, Level::L2, 256, 4, 64},
    {0x3D, Level::L2, 384, 6, 64},            {0x3E, Level::L2, 512, 4, 64},
    {0x41, Level::L2, 128, 4, 32},            {0x42, Level::L2, 256, 4, 32},
    {0x43, Level::L2, 512, 4, 32},            {0x44, Level::L2, 1024, 4, 32},
    {0x45, Level::L2, 2048, 4, 32},           {0x46, Level::L3, 4096, 4, 64},
    {0x47, Level::L3, 8192, 8, 64},           {0x48, Level::L2, 3072, 12, 64},
    {0x49, Level::L2, 4096, 16, 64},          {0x4A, Level::L3, 6144, 12, 64},
    {0x4B, Level::L3, 8192, 16, 64},          {0x4C, Level::L3, 12288, 12, 64},
    {0x4D, Level::L3, 16384, 16, 64},         {0x4E, Level::L2, 6144, 24, 64},
    {0x60, Level::L1Data, 16, 8, 64},         {0x66, Level::L1Data, 8, 4, 64},
    {0x67, Level::L1Data, 16, 4, 64},         {0x68, Level::L1Data, 32, 4, 64},
    {0x78, Level::L2, 1024, 4, 64},           {0x79, Level::L2, 128, 8, 64},
    {0x7A, Level::L2, 256, 8, 64},            {0x7B, Level::L2, 512, 8, 64},
    {0x7C, Level::L2, 1024, 8, 64},           {0x7D, Level::L2, 2048, 8, 64},
    {0x7F, Level::L2, 512, 2, 64},            {0x80, Level::L2, 512, 8, 64},
    {0x82, Level::L2, 256, 8, 32},            {0x83, Level::L2, 512, 8, 32},
    {0x84, Level::L2, 1024, 8, 32},           {0x85, Level::L2, 2048, 8, 32},
    {0x86, Level::L2, 512, 4, 64},            {0x87, Level::L2, 1024, 8, 64},
    {0xD0, Level::L3, 512, 4, 64},            {0xD1, Level::L3, 1024, 4, 64},
    {0xD2, Level::L3, 2048, 4, 64},           {0xD6, Level::L3, 1024, 8, 64},
    {0xD7, Level::L3, 2048, 8, 64},           {0xD8, Level::L3, 4096, 8, 64},
    {0xDC, Level::L3, 1536, 12, 64},          {0xDD, Level::L3, 3072, 12, 64},
    {0xDE, Level::L3, 6144, 12, 64},          {0xE2, Level::L3, 2048, 16, 64},
    {0xE3, Level::L3, 4096, 16, 64},          {0xE4, Level::L3, 8192, 16, 64},
    {0xEA, Level::L3, 12288, 24, 64},         {0xEB, Level::L3, 18432, 24, 64},
    {0xEC, Level::L3, 24576, 24, 64},
};

// L3 breaks out of the switch so that every path returns, level3 included.
CacheLevelInfo& EntryOf(CacheInfo& info, Level level) {
    switch (level) {
        case Level::L1Data: return info.level1Data;
        case Level::L1Instruction: return info.level1Instruction;
        case Level::L2: return info.level2;
        case Level::L3: break;
    }
    return info.level3;
}

// Codes absent from the table, including 0, are ignored. A match overwrites size, ways and line
// size and leaves the entry's other fields as they were.
void ApplyDescriptor(CacheInfo& info, uint8_t code) {
    const Descriptor* d = std::find_if(std::begin(kDescriptors), std::end(kDescriptors),
                                       [&](const Descriptor& row) { return row.code == code; });
    if (d == std::end(kDescriptors)) {
        return;
    }
    CacheLevelInfo& entry = EntryOf(info, d->level);
    entry.sizeKb = d->sizeKb;
    entry.ways = d->ways;
    entry.lineSize = d->lineSize;
}

// Reads bytes from firstByte up to byte 3, low byte first, so a later byte wins when two bytes
// name the same level.
void ApplyRegister(CacheInfo& info, uint32_t value, int firstByte) {
    if ((value >> kRegisterInvalidBit) & 1) {
        return;
    }
    for (int byte = firstByte; byte < 4; ++byte) {
        ApplyDescriptor(info, static_cast<uint8_t>(value >> (8 * byte)));
    }
}

}  // namespace

CacheInfo DecodeCacheParameters(std::span<const CpuRegisters> leaves, uint32_t packageThreads) {
    CacheInfo info;
    for (const CpuRegisters& leaf : leaves) {
        CacheLevelInfo entry;
        // Example: a ways field of 11, partitions of 0, line size of 63 and ecx of 63 give
        // 64*12*1*64 = 49152 bytes, which is 48 KB.
        const uint32_t partitions = kCacheEbxPartitions.Of(leaf.ebx) + 1;
        // Sets are widened before the 1 is added, so an ecx of 0xFFFFFFFF does not wrap to 0, and
        // the whole product is taken in 64 bits.
        const uint64_t sets = static_cast<uint64_t>(leaf.ecx) + 1;
        entry.ways = kCacheEbxWays.Of(leaf.ebx) + 1;
        entry.lineSize = kCacheEbxLineSize.Of(leaf.ebx) + 1;
        entry.sizeKb = static_cast<uint32_t>((uint64_t{entry.lineSize} * entry.ways * partitions * sets) >> 10);
        entry.threadsSharing = kCacheEaxThreadsSharing.Of(leaf.eax) + 1;
        // Example: 16 package threads with 2 sharing the cache give 8. When threadsSharing exceeds
        // packageThreads, the quotient of 0 is raised to 1.
        entry.coresSharing = packageThreads / entry.threadsSharing;
        if (entry.coresSharing == 0) {
            entry.coresSharing = 1;
        }
        entry.fullyAssociative = kCacheEaxFullyAssociative.Of(leaf.eax);
        const uint32_t type = kCacheEaxType.Of(leaf.eax);
        // Levels other than 1 to 3 are skipped. A level 1 unified cache is stored as data, and an
        // instruction-only cache as instruction.
        switch (kCacheEaxLevel.Of(leaf.eax)) {
            case 1:
                if (type == kTypeData || type == kTypeUnified) {
                    info.level1Data = entry;
                } else if (type == kTypeInstruction) {
                    info.level1Instruction = entry;
                }
                break;
            case 2: info.level2 = entry; break;
            case 3: info.level3 = entry; break;
            default: break;
        }
    }
    return info;
}

CacheInfo DecodeCacheDescriptors(const CpuRegisters& leaf2) {
    CacheInfo info;
    // Byte 0 of eax holds no descriptor in leaf 2, so reading starts at byte 1.
    ApplyRegister(info, leaf2.eax, 1);
    // ebx, ecx and edx each contribute all four bytes, and any register with bit 31 set is skipped
    // entirely.
    ApplyRegister(info, leaf2.ebx, 0);
    ApplyRegister(info, leaf2.ecx, 0);
    ApplyRegister(info, leaf2.edx, 0);
    return info;
}

}  // namespace ardentis::intel
