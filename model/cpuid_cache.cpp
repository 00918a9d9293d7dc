/*
 * Builds a per-leaf map of CPUID results for the calling processor. For the standard range and
 * then the extended range, sub-leaf 0 of the base leaf gives the highest leaf. Every leaf up to
 * that one, within the cap, is read in ascending order through ReadLeaf, which enumerates it by
 * its rule or reads sub-leaf 0 alone. Reader pairs the kernel with a read-only view of the cache
 * being filled, so SgxSections can look at a leaf stored earlier. Leaves with no successful read
 * get no entry.
 */
#include "model/cpuid_cache.h"

#include "platform/cpuid_walk_bounds.h"

#include <algorithm>
#include <functional>

namespace ardentis {
namespace {

constexpr uint32_t kRangeStandard = 0x00000000;
constexpr uint32_t kRangeExtended = 0x80000000;
constexpr uint32_t kLeafAmdSignature = 0x8FFFFFFF;
constexpr const char* kVendorAmd = "AuthenticAMD";

constexpr uint32_t kLeafCacheParameters = 0x4;
    constexpr uint32_t kCacheEaxType = 0x1F;  // 0 = no more caches
constexpr uint32_t kLeafExtendedFeatures = 0x7;
    constexpr uint32_t kFeaturesEbxSgx = 1u << 2;
constexpr uint32_t kLeafExtendedTopology = 0xB;
    constexpr uint32_t kTopologyEcxType = 0xFF00;  // 0 = no more levels
constexpr uint32_t kLeafExtendedState = 0xD;
    constexpr uint32_t kStateFirstComponent = 2;
    constexpr uint32_t kStateLastComponent = 63;
constexpr uint32_t kLeafRdtMonitoring = 0xF;
constexpr uint32_t kLeafRdtAllocation = 0x10;
    constexpr uint32_t kAllocationLastResource = 31;
constexpr uint32_t kLeafSgx = 0x12;
    constexpr uint32_t kSgxEaxType = 0xF;  // 0 = no more EPC sections
    constexpr uint32_t kSgxFirstSection = 2;
constexpr uint32_t kLeafProcessorTrace = 0x14;
constexpr uint32_t kLeafSocVendor = 0x17;
constexpr uint32_t kLeafAddressTranslation = 0x18;
constexpr uint32_t kLeafV2ExtendedTopology = 0x1F;
constexpr uint32_t kLeafAmdCacheTopology = 0x8000001D;
constexpr uint32_t kLeafAmdQos = 0x80000020;
constexpr uint32_t kLeafAmdExtendedTopology = 0x80000026;
    constexpr uint32_t kAmdTopologyLastLevel = 3;

using SubLeaves = std::vector<CpuRegisters>;

// Holds the kernel without owning it, plus a const reference to the same cache FillCpuidCache
// fills, so an enumeration sees the leaves already stored.
struct Reader {
    IKernelMode* kernel;
    const CpuidCache& cache;

    bool Read(uint32_t leaf, uint32_t subleaf, CpuRegisters& out) const {
        // Cleared first, so a failed request leaves zeros instead of the previous sub-leaf's
        // registers.
        out = CpuRegisters{};
        return kernel->Cpuid(0, &out, leaf, subleaf);
    }
    // Reads sub-leaves first..last, stopping at the first failure. 64-bit bounds, so a last
    // sub-leaf of 0xFFFFFFFF still ends.
    void ReadRange(uint32_t leaf, uint64_t first, uint64_t last, SubLeaves& out) const {
        CpuRegisters regs;
        // For example, first 0 and last 1 store sub-leaves 0 and 1, or only sub-leaf 0 when
        // sub-leaf 1 fails.
        for (uint64_t i = first; i <= last && Read(leaf, static_cast<uint32_t>(i), regs); ++i) {
            out.push_back(regs);
        }
    }
    // Reads sub-leaves from first on while keepGoing accepts them, at most count of them.
    void ReadWhile(uint32_t leaf, uint32_t first, uint32_t count,
                   const std::function<bool(const CpuRegisters&)>& keepGoing, SubLeaves& out) const {
        CpuRegisters regs;
        // i - first counts reads in unsigned arithmetic, so first 2 and count N try sub-leaves 2
        // to N+1. The sub-leaf that fails keepGoing is read but not stored.
        for (uint32_t i = first; i - first < count && Read(leaf, i, regs) && keepGoing(regs); ++i) {
            out.push_back(regs);
        }
    }
};

// Sub-leaves 0, 1, 2 ... while a type field is non-zero.
void WhileTypeField(const Reader& r, uint32_t leaf, uint32_t CpuRegisters::*reg, uint32_t mask, SubLeaves& out) {
    // The sub-leaf whose masked field is zero ends the walk and is not stored.
    // kMaxEnumeratedSubleaves caps the walk when the answers never end.
    r.ReadWhile(leaf, 0, cpuid::kMaxEnumeratedSubleaves,
                [reg, mask](const CpuRegisters& regs) { return (regs.*reg & mask) != 0; }, out);
}

void CacheLevels(const Reader& r, uint32_t leaf, SubLeaves& out) {
    WhileTypeField(r, leaf, &CpuRegisters::eax, kCacheEaxType, out);
}

void TopologyLevels(const Reader& r, uint32_t leaf, SubLeaves& out) {
    WhileTypeField(r, leaf, &CpuRegisters::ecx, kTopologyEcxType, out);
}

// Sub-leaf 0 names the highest sub-leaf in EAX.
void CountedByFirst(const Reader& r, uint32_t leaf, SubLeaves& out) {
    CpuRegisters first;
    if (r.Read(leaf, 0, first)) {
        // Sub-leaf 0 is read again here as the first stored entry. Example: EAX 1 stores
        // sub-leaves 0 and 1, and a huge EAX is cut to at most kMaxCountedSubleaves entries.
        r.ReadRange(leaf, 0, std::min<uint64_t>(first.eax, cpuid::kMaxCountedSubleaves - 1), out);
    }
}

void FirstTwo(const Reader& r, uint32_t leaf, SubLeaves& out) {
    r.ReadRange(leaf, 0, 1, out);
}

void AmdTopologyLevels(const Reader& r, uint32_t leaf, SubLeaves& out) {
    r.ReadRange(leaf, 0, kAmdTopologyLastLevel, out);
}

// Reads every sub-leaf in first..last whose bit is set in mask, stopping at the first failure.
void SelectedByMask(const Reader& r, uint32_t leaf, uint64_t mask, uint32_t first, uint32_t last, SubLeaves& out) {
    CpuRegisters regs;
    for (uint32_t n = first; n <= last; ++n) {
        // Example: mask 0b10100 with first 2 reads sub-leaves 2 and 4 and skips 3.
        if ((mask >> n & 1) == 0) {
            continue;
        }
        if (!r.Read(leaf, n, regs)) {
            // A failed read ends the selection, so set bits above it are not tried.
            return;
        }
        out.push_back(regs);
    }
}

// Sub-leaf 0 and 1 describe the state components that the later sub-leaves detail; a missing
// sub-leaf 1 only adds nothing to the component mask.
void StateComponents(const Reader& r, uint32_t leaf, SubLeaves& out) {
    CpuRegisters main;
    if (!r.Read(leaf, 0, main)) {
        return;
    }
    out.push_back(main);
    CpuRegisters extended;
    if (r.Read(leaf, 1, extended)) {
        out.push_back(extended);
    } else {
        extended = CpuRegisters{};
    }
    // Component bits 0 to 31 come from sub-leaf 0 EAX and sub-leaf 1 ECX, and bits 32 to 63 come
    // from both EDX values. Example: with only EAX 0x7 set, bits 0 to 2 are set, and of those only
    // sub-leaf 2 lies in the 2..63 range that is read.
    const uint64_t low = main.eax | extended.ecx;
    const uint64_t high = main.edx | extended.edx;
    SelectedByMask(r, leaf, high << 32 | low, kStateFirstComponent, kStateLastComponent, out);
}

// Sub-leaf 0 EBX names the allocation resources that have their own sub-leaf.
void AllocationResources(const Reader& r, uint32_t leaf, SubLeaves& out) {
    CpuRegisters main;
    if (!r.Read(leaf, 0, main)) {
        return;
    }
    out.push_back(main);
    // Bits 1 to 31 of EBX pick the sub-leaves, and bit 0 is ignored because sub-leaf 0 is already
    // stored. Example: EBX 0x6 reads sub-leaves 1 and 2.
    SelectedByMask(r, leaf, main.ebx, 1, kAllocationLastResource, out);
}

// Only present when leaf 7 announces SGX: capabilities, attributes, then the EPC sections.
void SgxSections(const Reader& r, uint32_t leaf, SubLeaves& out) {
    // Leaves are read in ascending order, so leaf 7 is already in the cache here. When leaf 7 was
    // never stored, leaf 0x12 gets no entries at all.
    const auto features = r.cache.find(kLeafExtendedFeatures);
    if (features == r.cache.end() || features->second.empty() || (features->second[0].ebx & kFeaturesEbxSgx) == 0) {
        return;
    }
    r.ReadRange(leaf, 0, 1, out);
    // out starts empty for each leaf, so two entries mean that sub-leaves 0 and 1 both succeeded.
    // Only then are the EPC sections walked, starting at sub-leaf 2.
    if (out.size() == 2) {
        r.ReadWhile(leaf, kSgxFirstSection, cpuid::kMaxEnumeratedSubleaves,
                    [](const CpuRegisters& regs) { return (regs.eax & kSgxEaxType) != 0; }, out);
    }
}

using Enumeration = void (*)(const Reader&, uint32_t, SubLeaves&);

struct SubLeafRule {
    uint32_t leaf;
    Enumeration enumerate;
};

constexpr SubLeafRule kSubLeafRules[] = {
    {kLeafCacheParameters, CacheLevels},
    {kLeafExtendedFeatures, CountedByFirst},
    {kLeafExtendedTopology, TopologyLevels},
    {kLeafExtendedState, StateComponents},
    {kLeafRdtMonitoring, FirstTwo},
    {kLeafRdtAllocation, AllocationResources},
    {kLeafSgx, SgxSections},
    {kLeafProcessorTrace, CountedByFirst},
    {kLeafSocVendor, CountedByFirst},
    {kLeafAddressTranslation, CountedByFirst},
    {kLeafV2ExtendedTopology, TopologyLevels},
    {kLeafAmdCacheTopology, CacheLevels},
    {kLeafAmdQos, FirstTwo},
    {kLeafAmdExtendedTopology, AmdTopologyLevels},
};

Enumeration RuleFor(uint32_t leaf) {
    for (const auto& rule : kSubLeafRules) {
        if (rule.leaf == leaf) {
            return rule.enumerate;
        }
    }
    return nullptr;
}

void ReadLeaf(const Reader& r, uint32_t leaf, CpuidCache& cache) {
    SubLeaves subLeaves;
    if (const Enumeration enumerate = RuleFor(leaf)) {
        enumerate(r, leaf, subLeaves);
    } else {
        CpuRegisters regs;
        if (r.Read(leaf, 0, regs)) {
            subLeaves.push_back(regs);
        }
    }
    // When nothing was read, any existing cache entry for this leaf is left untouched.
    if (!subLeaves.empty()) {
        cache[leaf] = std::move(subLeaves);
    }
}

}  // namespace

void FillCpuidCache(IKernelMode* kernel, const std::string& vendor, CpuidCache& cache) {
    if (kernel == nullptr) {
        return;
    }
    const Reader reader{kernel, cache};
    for (const uint32_t base : {kRangeStandard, kRangeExtended}) {
        CpuRegisters top;
        // A failed base read skips its whole range.
        if (!reader.Read(base, 0, top)) {
            continue;
        }
        cache[base] = {top};
        // 64-bit counter: a highest leaf of 0xFFFFFFFF must not wrap the loop.
        const uint64_t last = std::min<uint64_t>(top.eax, uint64_t{base} + cpuid::kMaxLeavesPerRange - 1);
        for (uint64_t leaf = uint64_t{base} + 1; leaf <= last; ++leaf) {
            ReadLeaf(reader, static_cast<uint32_t>(leaf), cache);
        }
    }
    // The vendor must match the string exactly, and the signature leaf is stored only if its read
    // succeeds.
    if (vendor == kVendorAmd) {
        CpuRegisters regs;
        if (reader.Read(kLeafAmdSignature, 0, regs)) {
            cache[kLeafAmdSignature] = {regs};
        }
    }
}

}  // namespace ardentis
