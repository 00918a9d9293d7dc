// CVIA's identification queries: brand string, processor name, revision, socket, process
// node, caches and CPUID leaf lists.
#include "engine/via.h"

#include "engine/via_identification_tables.h"
#include "engine/via_registers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace ardentis::via;

namespace {

constexpr size_t kBrandTextSize = 49;

// The buffer is value-initialised, so every byte not copied over stays zero and terminates the
// text.
EngineText EmptyText(size_t size) { return EngineText(new char[size]()); }

// No more than this many Centaur leaves are collected, however high a maximum the processor
// reports.
constexpr uint32_t kCentaurMaxLeaves = 0x20;

// CPUID leaf 4: bytes of one cache.
uint32_t CacheLeafSizeKb(const CpuRegisters& leaf) {
    // Each leaf 4 field is stored minus one, and the set count is ecx plus one. The product, in
    // bytes, is computed in 64 bits and divided by 1024. For example, 16 ways, 1 partition,
    // 64-byte lines and 1024 sets give 1024 KB.
    const uint64_t ways = kCacheParametersEbxWays.Of(leaf.ebx) + 1ull;
    const uint64_t partitions = kCacheParametersEbxPartitions.Of(leaf.ebx) + 1ull;
    const uint64_t lineSize = kCacheParametersEbxLineSize.Of(leaf.ebx) + 1ull;
    const uint64_t sets = leaf.ecx + 1ull;
    return static_cast<uint32_t>(ways * partitions * lineSize * sets / 1024);
}

constexpr uint32_t kCacheTypeData = 1;
constexpr uint32_t kCacheTypeInstruction = 2;
constexpr BitField kCacheParametersEaxThreadsSharing{25, 14};  // minus one
constexpr BitField kCacheParametersEaxCoresPerPackage{31, 26};  // minus one
constexpr unsigned kCacheParametersEaxFullyAssociativeBit = 9;

// Leaves 0x80000005 and 0x80000006 (the AMD layout VIA follows): sizes in KB and ways.
constexpr BitField kL1CacheEcxDataKb{31, 24};
constexpr BitField kL1CacheEcxDataWays{23, 16};
constexpr BitField kL1CacheEcxDataLine{7, 0};
constexpr BitField kL1CacheEdxInstructionKb{31, 24};
constexpr BitField kL1CacheEdxInstructionWays{23, 16};
constexpr BitField kL1CacheEdxInstructionLine{7, 0};
constexpr BitField kL2CacheEcxWays{15, 12};
constexpr BitField kL2CacheEcxLine{7, 0};

// Fills one cache level from a leaf 4 entry, adding back the one that each count field is stored
// minus.
void FillFromLeaf4(CacheLevelInfo& level, const CpuRegisters& leaf) {
    level.sizeKb = CacheLeafSizeKb(leaf);
    level.ways = kCacheParametersEbxWays.Of(leaf.ebx) + 1;
    level.lineSize = kCacheParametersEbxLineSize.Of(leaf.ebx) + 1;
    level.threadsSharing = kCacheParametersEaxThreadsSharing.Of(leaf.eax) + 1;
    level.coresSharing = kCacheParametersEaxCoresPerPackage.Of(leaf.eax) + 1;
    level.fullyAssociative = BitSet(leaf.eax, kCacheParametersEaxFullyAssociativeBit) ? 1 : 0;
}

}  // namespace

// Leading blanks are skipped, so a brand padded on the left comes back starting at its first
// non-blank character. An invalid index yields an all-zero buffer rather than null.
EngineText CVIA::GetBrandString(int index) {
    if (!IsValidThread(index)) {
        return EmptyText(kBrandTextSize);
    }
    const char* brand = records[index].brandString;
    const size_t length = sizeof(records[index].brandString);
    size_t start = 0;
    while (start < length && brand[start] == ' ') {
        ++start;
    }
    EngineText text = EmptyText(kBrandTextSize);
    std::memcpy(text.get(), brand + start, length - start);
    return text;
}

// Gathers the identifying values into NameKeys and lets ProcessorNameParts choose the family,
// suffix and code name. An unrecognised signature leaves the buffer zero-filled, which reads as
// empty. An invalid index returns null.
EngineText CVIA::GetProcessorName(int index) {
    if (!IsValidThread(index)) {
        return nullptr;
    }
    const ViaThreadRecord& r = records[index];
    const ViaThreadState& s = states[index];
    // brand has to outlive ProcessorNameParts, because keys.brand points into its buffer.
    EngineText brand = GetBrandString(index);
    NameKeys keys;
    keys.signature = r.signature;
    keys.signatureRaw = r.signatureRaw;
    keys.platformFlags = s.platformFlags;
    keys.frequencyMhz = s.frequency;
    keys.busClockMhz = s.clockBlock.busClock;
    keys.defaultMultiplier = s.clockBlock.defaultMultiplier;
    keys.defaultVolts = GetDefaultVoltage(index);
    keys.coresPerPackage = GetCoresPerPackage();
    keys.brand = brand.get();
    const NameParts parts = ProcessorNameParts(keys);
    EngineText name = EmptyText(kProcessorNameSize);
    if (parts.known) {
        FormatProcessorName(name.get(), parts.family.c_str(), parts.suffix.c_str(), parts.codeName.c_str(),
                            s.mobile);
    }
    return name;
}

// FormatName caps the text at kProcessorNameSize - 1 characters, so copying it with its terminator
// fits a buffer of kProcessorNameSize bytes. A null out is ignored.
void CVIA::FormatProcessorName(char* out, const char* name, const char* suffix, const char* codeName, bool mobile) {
    if (out == nullptr) {
        return;
    }
    const std::string text = FormatName(name, suffix, codeName, mobile, kProcessorNameSize);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

const char* CVIA::GetRevisionName(int index) {
    return IsValidThread(index) ? RevisionName(records[index].signature, records[index].signatureRaw) : "";
}

const char* CVIA::GetSocketName(int index) {
    if (!IsValidThread(index)) {
        return "";
    }
    return SocketName(records[index].signature, states[index].platformFlags, states[index].mobile);
}

int CVIA::GetLithography(int index) {
    return IsValidThread(index) ? LithographyNm(records[index].signature, records[index].signatureRaw) : 0;
}

// Prefers the stored CPUID leaf 4 entries, sorting them by level and, at level 1, by data or
// instruction type. A later entry of the same level overwrites an earlier one. Without such
// entries it falls back to leaves 0x80000005 and 0x80000006, whose fields hold sizes, ways and
// line sizes directly.
CacheInfo CVIA::GetCacheDescriptors(int index) {
    CacheInfo caches;
    if (!IsValidThread(index)) {
        return caches;
    }
    ViaThreadRecord& r = records[index];
    if (r.cacheLeaves.GetCount() > 0) {
        for (r.cacheLeaves.MoveFirst(); r.cacheLeaves.IsValid(); r.cacheLeaves.MoveNext()) {
            const CpuRegisters& leaf = *r.cacheLeaves.Current();
            const uint32_t type = kCacheParametersEaxType.Of(leaf.eax);
            switch (kCacheParametersEaxLevel.Of(leaf.eax)) {
                case 1:
                    if (type == kCacheTypeData) {
                        FillFromLeaf4(caches.level1Data, leaf);
                    } else if (type == kCacheTypeInstruction) {
                        FillFromLeaf4(caches.level1Instruction, leaf);
                    }
                    break;
                case 2:
                    FillFromLeaf4(caches.level2, leaf);
                    break;
                case 3:
                    FillFromLeaf4(caches.level3, leaf);
                    break;
                default:
                    break;
            }
        }
        return caches;
    }
    // In the fallback layout the level 1 data cache is in ecx and the instruction cache in edx.
    // Level 3 is not filled from these leaves.
    const CpuRegisters& l1 = r.cpuidExt5;
    caches.level1Data.sizeKb = kL1CacheEcxDataKb.Of(l1.ecx);
    caches.level1Data.ways = kL1CacheEcxDataWays.Of(l1.ecx);
    caches.level1Data.lineSize = kL1CacheEcxDataLine.Of(l1.ecx);
    caches.level1Instruction.sizeKb = kL1CacheEdxInstructionKb.Of(l1.edx);
    caches.level1Instruction.ways = kL1CacheEdxInstructionWays.Of(l1.edx);
    caches.level1Instruction.lineSize = kL1CacheEdxInstructionLine.Of(l1.edx);
    caches.level2.sizeKb = kL2CacheEcxSizeKb.Of(r.cpuidExt6.ecx);
    caches.level2.ways = kL2CacheEcxWays.Of(r.cpuidExt6.ecx);
    caches.level2.lineSize = kL2CacheEcxLine.Of(r.cpuidExt6.ecx);
    return caches;
}

// Answers with the L2 size held in the thread's derived state, not with the descriptors read
// above.
uint32_t CVIA::GetCacheInfo(int index) { return IsValidThread(index) ? states[index].l2CacheKb : 0; }

// Only level 1 data, level 2 and level 3 are counted, each when its size is nonzero. A chip with a
// split L1 and an L2 therefore gives 2.
int CVIA::GetCacheLevels(int index) {
    const CacheInfo caches = GetCacheDescriptors(index);
    int levels = 0;
    for (const CacheLevelInfo* level : {&caches.level1Data, &caches.level2, &caches.level3}) {
        if (level->sizeKb != 0) {
            ++levels;
        }
    }
    return levels;
}

// Returns the first stored leaf of that level, or null if there is none. At level 1, where data
// and instruction caches both appear, this is whichever was stored first.
const CpuRegisters* CVIA::CacheLeafOfLevel(int index, uint32_t level) {
    if (!IsValidThread(index)) {
        return nullptr;
    }
    CDynamicList<CpuRegisters>& leaves = records[index].cacheLeaves;
    for (leaves.MoveFirst(); leaves.IsValid(); leaves.MoveNext()) {
        const CpuRegisters* leaf = leaves.Current();
        if (kCacheParametersEaxLevel.Of(leaf->eax) == level) {
            return leaf;
        }
    }
    return nullptr;
}

// Both sharing counts add back the stored minus-one, so 0 can only mean the thread has no leaf of
// that level.
uint32_t CVIA::GetCacheSharing(int index, uint32_t level) {
    const CpuRegisters* leaf = CacheLeafOfLevel(index, level);
    return leaf != nullptr ? kCacheParametersEaxThreadsSharing.Of(leaf->eax) + 1 : 0;
}

uint32_t CVIA::GetCacheCoreSharing(int index, uint32_t level) {
    const CpuRegisters* leaf = CacheLeafOfLevel(index, level);
    return leaf != nullptr ? kCacheParametersEaxCoresPerPackage.Of(leaf->eax) + 1 : 0;
}

// Extends the base class's list with the Centaur range. The range is read on the thread's own CPU
// by saving the affinity, pinning it to info->cpu, and restoring it once the leaves are read.
std::unique_ptr<FunctionInfoList> CVIA::GetExtendedCpuidLeaves(int index) {
    std::unique_ptr<FunctionInfoList> list = CArdentis::GetExtendedCpuidLeaves(index);
    const CThreadIndex::CThreadInfo* info = IsValidThread(index) ? ThreadInfoOf(index) : nullptr;
    if (info == nullptr) {
        return list;
    }
    affinity.SaveAffinity();
    affinity.SetAffinity(info->cpu);
    CpuRegisters top;
    // A processor without Centaur leaves answers 0xC0000000 with a value below their range.
    if (Cpuid(index, &top, kLeafCentaurMax, 0) && top.eax >= kLeafCentaurMax) {
        // The walk is capped at kCentaurMaxLeaves leaves. A reported maximum four above
        // kLeafCentaurMax reads five leaves, and any larger report reads at most 32.
        const uint32_t last = std::min(top.eax, kLeafCentaurMax + kCentaurMaxLeaves - 1);
        for (uint32_t leaf = kLeafCentaurMax; leaf <= last; ++leaf) {
            CpuRegisters regs;
            if (Cpuid(index, &regs, leaf, 0)) {
                // Leaves whose CPUID call fails are left out of the list.
                list->Add(new FunctionInfo{leaf, 0, regs}, true);
            }
        }
    }
    affinity.RestoreAffinity();
    return list;
}
