// CIntel's identification: brand string, cache and topology leaves, feature flags, and the
// processor name, revision, socket and process node from the identification tables.
#include "engine/intel.h"

#include "engine/intel_brand_text.h"
#include "engine/intel_cache_descriptors.h"
#include "engine/intel_ident_tables.h"
#include "engine/intel_msr.h"
#include "engine/intel_name_tables.h"
#include "platform/cpuid_walk_bounds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace ardentis::intel;

namespace {

constexpr uint32_t kLeafCacheParameters = 0x4;
    constexpr BitField kCacheEaxType{4, 0};  // 0: no more caches
constexpr uint32_t kLeafCacheDescriptors = 0x2;
    constexpr BitField kTopologyEcxLevelType{15, 8};  // leaf 0xB: 0 ends the levels
constexpr uint32_t kLeafTopologyMinimum = 10;  // leaf 0xB exists above this highest leaf

constexpr uint32_t kSteppingMask = 0xF;  // signatureRaw bits 3:0

constexpr size_t kBrandTextSize = 49;
constexpr size_t kProcessorNameSize = 100;

// The array is value-initialised to zeros, so it starts as an empty, terminated string owned by
// the returned EngineText.
EngineText EmptyText(size_t size) { return EngineText(new char[size]()); }

// Appends text to out (size bytes in all), cut to the space left.
void AppendCut(char* out, size_t size, const char* text) {
    // Does nothing once the buffer is full. strncat copies at most the space left before the
    // terminator. For example, with size 100 and 95 bytes used, at most 4 characters are added and
    // the terminator lands at index 99.
    const size_t used = std::strlen(out);
    if (used + 1 >= size) {
        return;
    }
    std::strncat(out, text, size - used - 1);
}

}  // namespace

// Skips leading blanks and copies the rest of the record's brand field. The zero-filled buffer
// supplies the tail. For example, three leading blanks give start 3.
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

// Sets count to 0 first, so any early return reports no leaves. Models above 0x6DF that are not
// NetBurst walk leaf 4 until a null cache type, a failed read or the subleaf bound. During the
// walk any CPUID limit is lifted, because a limited CPUID stops at leaf 3, and it is restored
// afterwards. Older models get one leaf 2 read whose success is not checked. The array always
// holds at least one zeroed element, and the caller owns it.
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
        for (uint32_t sub = 0; sub < ardentis::cpuid::kMaxEnumeratedSubleaves; ++sub) {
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

// The list is cleared first, so each early return leaves it empty. Leaf 0xB is read only when the
// highest basic leaf is above 10. The walk stops at the first level type of 0.
void CIntel::ReadTopologyLeaves(int index, CDynamicList<GPRegInfo>* list) {
    if (list == nullptr) {
        return;
    }
    list->Clear();
    CpuRegisters leaf0;
    if (!IsValidThread(index) || !Cpuid(index, &leaf0, kLeafVendor, 0) || leaf0.eax <= kLeafTopologyMinimum) {
        return;
    }
    for (uint32_t sub = 0; sub < ardentis::cpuid::kMaxEnumeratedSubleaves; ++sub) {
        CpuRegisters regs;
        if (!Cpuid(index, &regs, kLeafExtendedTopology, sub) || kTopologyEcxLevelType.Of(regs.ecx) == 0) {
            break;
        }
        list->Add(new GPRegInfo(regs), true);
    }
}

// Builds "Mobile <name> <suffix> (<codeName>)" into out, which is treated as kProcessorNameSize
// bytes. A null or empty name becomes "Genuine Intel Processor". An empty suffix or code name is
// left out together with its separator, so name "N" and suffix "S" with no code name give "N S".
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

// Byte i of the basic feature bits becomes bit i of the result when it is nonzero. For example,
// bytes 0 and 3 set give 0x9.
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

// Uses the same packing as GetFeatureFlags, over the extended feature bytes.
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

// Most facts come from the thread itself, but the host bridge device and revision come from thread
// 0. A negative core count becomes 0. facts.brand only points at the caller's text, so that text
// must outlive the facts.
IdentFacts CIntel::GetIdentFacts(int index, const char* brand) {
    IdentFacts facts;
    if (!IsValidThread(index)) {
        return facts;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    facts.familyModel = r.familyModel;
    facts.stepping = r.signatureRaw & kSteppingMask;
    facts.platformId = s.platformId;
    facts.mobile = s.mobile;
    facts.isServer = s.isServer;
    facts.tdp = s.tdp;
    facts.l2CacheKb = s.l2CacheKb;
    facts.l3CacheKb = s.l3CacheKb;
    facts.coresPerPackage = static_cast<uint32_t>(std::max(GetCoresPerPackage(), 0));
    facts.hostBridgeDevice = states[0].hostBridgeDevice;
    facts.hostBridgeRevision = states[0].hostBridgeRevision;
    facts.extremeEdition = s.extremeEdition;
    facts.brand = brand != nullptr ? brand : "";
    return facts;
}

// The name table is chosen by signature and family-model, and its row by the facts. With no row,
// or a CleanBrand row, the cleaned brand string is used, with the row's code name when there is
// one. At most 99 characters go into a zeroed buffer, so the result stays terminated. Otherwise
// the row's family is joined with the model number taken from the brand. "Mobile " is added only
// when the table allows it and the part is mobile.
EngineText CIntel::GetProcessorName(int index) {
    if (!IsValidThread(index)) {
        return EmptyText(kProcessorNameSize);
    }
    const IntelThreadRecord& r = records[index];
    const NameTable* table = FindNameTable(r.signatureRaw, r.familyModel);
    EngineText brand = GetBrandString(index);
    const IdentFacts facts = GetIdentFacts(index, brand.get());
    // A processor that no table or row names is named by what its brand string says.
    const NameRow* row = table != nullptr ? FindRow(table->rows, facts) : nullptr;
    EngineText name = EmptyText(kProcessorNameSize);
    if (row == nullptr || row->style == NameStyle::CleanBrand) {
        const std::string clean = CleanBrandString(brand.get(), row != nullptr ? row->codeName : nullptr);
        std::strncpy(name.get(), clean.c_str(), kProcessorNameSize - 1);
        return name;
    }
    const std::string model = ModelNumberOf(*row, brand.get());
    FormatProcessorName(name.get(), row->family, model.c_str(), row->codeName, table->mobilePrefix && facts.mobile);
    return name;
}

const char* CIntel::GetRevisionName(int index) {
    if (!IsValidThread(index)) {
        return "";
    }
    EngineText brand = GetBrandString(index);
    // brand stays alive until FindText returns, because the facts point into it.
    return FindText(RevisionRows(), GetIdentFacts(index, brand.get()));
}

const char* CIntel::GetSocketName(int index) {
    if (!IsValidThread(index)) {
        return "";
    }
    EngineText brand = GetBrandString(index);
    return FindText(SocketRows(), GetIdentFacts(index, brand.get()));
}

int CIntel::GetLithography(int index) {
    if (!IsValidThread(index)) {
        return 0;
    }
    EngineText brand = GetBrandString(index);
    const NumberRow* row = FindRow(LithographyRows(), GetIdentFacts(index, brand.get()));
    // A processor that matches no row gets 0.
    return row != nullptr ? row->value : 0;
}

uint32_t CIntel::GetCacheInfo(int) { return 0; }
// The number of stored cache leaves is reported as the number of levels.
int CIntel::GetCacheLevels(int index) { return IsValidThread(index) ? static_cast<int>(records[index].cacheLeafCount) : 0; }

CacheInfo CIntel::GetCacheDescriptors(int index) {
    if (!IsValidThread(index) || records[index].cacheLeaves == nullptr || records[index].cacheLeafCount == 0) {
        return CacheInfo{};
    }
    const IntelThreadRecord& r = records[index];
    // More than one stored leaf is decoded as leaf 4 parameters, shared by the first package's
    // thread count, clamped at 0. A single leaf is decoded as leaf 2 descriptors.
    if (r.cacheLeafCount > 1) {
        const int threads = GetFirstPackageThreadCount();
        return DecodeCacheParameters(std::span<const CpuRegisters>(r.cacheLeaves.get(), r.cacheLeafCount),
                                     static_cast<uint32_t>(std::max(threads, 0)));
    }
    return DecodeCacheDescriptors(r.cacheLeaves[0]);
}
