// CIntel's identification readings: brand string, cache and topology leaves, feature flags
// and the processor-name format. The name, revision, socket and process-node tables arrive
// with the identification tables; until then those queries answer empty texts and 0.
#include "engine/intel.h"

#include "engine/intel_msr.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace ardentis::intel;

namespace {

constexpr uint32_t kLeafCacheParameters = 0x4;
    constexpr BitField kCacheEaxType{4, 0};  // 0: no more caches
constexpr uint32_t kLeafCacheDescriptors = 0x2;
    constexpr BitField kTopologyEcxLevelType{15, 8};  // leaf 0xB: 0 ends the levels
constexpr uint32_t kLeafTopologyMinimum = 10;  // leaf 0xB exists above this highest leaf

// Sub-leaves enumerated at most: a processor describes far fewer, and the bound keeps an
// answer that never ends the enumeration from looping.
constexpr uint32_t kMaxSubLeaves = 64;

constexpr size_t kBrandTextSize = 49;
constexpr size_t kProcessorNameSize = 100;

EngineText EmptyText(size_t size) { return EngineText(new char[size]()); }

// Appends text to out (size bytes in all), cut to the space left.
void AppendCut(char* out, size_t size, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 >= size) {
        return;
    }
    std::strncat(out, text, size - used - 1);
}

}  // namespace

EngineText CIntel::GetBrandString(int index) {
    if (!IsValidThread(index)) {
        return EmptyText(kBrandTextSize);
    }
    const char* brand = records[index].brandString;
    size_t start = 0;
    while (start < sizeof(records[index].brandString) && brand[start] == ' ') {
        ++start;
    }
    EngineText text = EmptyText(kBrandTextSize);
    std::memcpy(text.get(), brand + start, sizeof(records[index].brandString) - start);
    return text;
}

std::unique_ptr<CpuRegisters[]> CIntel::ReadCacheLeaves(int index, uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (!IsValidThread(index)) {
        return nullptr;
    }
    std::vector<CpuRegisters> leaves;
    if (FamilyModelOf(index) > 0x6DF && !IsNetBurst(index)) {
        const bool limited = IsCpuidLimited(index);
        SetCpuidLimit(index, false);
        for (uint32_t sub = 0; sub < kMaxSubLeaves; ++sub) {
            CpuRegisters regs;
            if (!Cpuid(index, &regs, kLeafCacheParameters, sub) || kCacheEaxType.Of(regs.eax) == 0) {
                break;
            }
            leaves.push_back(regs);
        }
        SetCpuidLimit(index, limited);
    } else {
        CpuRegisters regs;
        Cpuid(index, &regs, kLeafCacheDescriptors, 0);
        leaves.push_back(regs);
    }
    std::unique_ptr<CpuRegisters[]> result(new CpuRegisters[leaves.size() > 0 ? leaves.size() : 1]());
    std::copy(leaves.begin(), leaves.end(), result.get());
    if (count != nullptr) {
        *count = static_cast<uint32_t>(leaves.size());
    }
    return result;
}

void CIntel::ReadTopologyLeaves(int index, CDynamicList<GPRegInfo>* list) {
    if (list == nullptr) {
        return;
    }
    list->Clear();
    CpuRegisters leaf0;
    if (!IsValidThread(index) || !Cpuid(index, &leaf0, kLeafVendor, 0) || leaf0.eax <= kLeafTopologyMinimum) {
        return;
    }
    for (uint32_t sub = 0; sub < kMaxSubLeaves; ++sub) {
        CpuRegisters regs;
        if (!Cpuid(index, &regs, kLeafExtendedTopology, sub) || kTopologyEcxLevelType.Of(regs.ecx) == 0) {
            break;
        }
        list->Add(new GPRegInfo(regs), true);
    }
}

void CIntel::FormatProcessorName(char* out, const char* name, const char* suffix, const char* codeName,
                                 bool mobile) {
    if (out == nullptr) {
        return;
    }
    out[0] = '\0';
    if (mobile) {
        AppendCut(out, kProcessorNameSize, "Mobile ");
    }
    AppendCut(out, kProcessorNameSize, name != nullptr && name[0] != '\0' ? name : "Genuine Intel Processor");
    if (suffix != nullptr && suffix[0] != '\0') {
        AppendCut(out, kProcessorNameSize, " ");
        AppendCut(out, kProcessorNameSize, suffix);
    }
    if (codeName != nullptr && codeName[0] != '\0') {
        AppendCut(out, kProcessorNameSize, " (");
        AppendCut(out, kProcessorNameSize, codeName);
        AppendCut(out, kProcessorNameSize, ")");
    }
}

uint32_t CIntel::GetFeatureFlags(int index) {
    if (!IsValidThread(index)) {
        return 0;
    }
    uint32_t flags = 0;
    const IntelFeatureBits& bits = states[index].featureBits;
    for (size_t i = 0; i < sizeof(bits.basic); ++i) {
        flags |= static_cast<uint32_t>(bits.basic[i] != 0) << i;
    }
    return flags;
}

uint32_t CIntel::GetExtendedFeatureFlags(int index) {
    if (!IsValidThread(index)) {
        return 0;
    }
    uint32_t flags = 0;
    const IntelFeatureBits& bits = states[index].featureBits;
    for (size_t i = 0; i < sizeof(bits.extended); ++i) {
        flags |= static_cast<uint32_t>(bits.extended[i] != 0) << i;
    }
    return flags;
}

const char* CIntel::GetRevisionName(int) { return ""; }
EngineText CIntel::GetProcessorName(int) { return EmptyText(kProcessorNameSize); }
const char* CIntel::GetSocketName(int) { return ""; }
int CIntel::GetLithography(int) { return 0; }
uint32_t CIntel::GetCacheInfo(int) { return 0; }
int CIntel::GetCacheLevels(int index) { return IsValidThread(index) ? static_cast<int>(records[index].cacheLeafCount) : 0; }
CacheInfo CIntel::GetCacheDescriptors(int) { return CacheInfo{}; }
