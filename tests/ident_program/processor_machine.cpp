#include "processor_machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ident_program {

namespace {

constexpr int kMaxLogicalProcessors = 8;
constexpr uint64_t kPlatformIdShift = 50;  // MSR 0x17 bits 52:50
constexpr uint32_t kRaplPowerUnitEighthWatt = 3;  // MSR 0x606 bits 3:0: 1/8 W

constexpr uint32_t FamilyModel(uint32_t signature) { return signature & 0x0FFF0FF0; }
constexpr bool IsNetBurst(uint32_t fm) { return fm >= 0xF00 && fm <= 0xFFF; }
constexpr bool IsOldAtom(uint32_t fm) {
    return fm == 0x106C0 || fm == 0x20660 || fm == 0x20670 || fm == 0x30650 || fm == 0x30660;
}

// Processors whose caches leaf 4 describes; the older ones name them with leaf-2 descriptors.
constexpr bool HasLeaf4(uint32_t fm) { return fm > 0x6DF && !IsNetBurst(fm); }
// Leaf 0xB came with Nehalem (and the Silvermont Atoms).
constexpr bool HasLeafB(uint32_t fm) { return fm >= 0x106A0 && fm != 0x106D0 && !IsOldAtom(fm); }

uint32_t HighestLeaf(uint32_t fm) {
    if (HasLeafB(fm)) return 0xB;
    if (HasLeaf4(fm)) return 0xA;
    if (IsNetBurst(fm)) return fm >= 0xF30 ? 5 : 2;
    return fm < 0x600 ? 1 : 2;
}

// Smallest power of two at or above n, and its bit count.
uint32_t PowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}
uint32_t BitsOf(uint32_t n) {
    uint32_t bits = 0;
    while ((1u << bits) < n) ++bits;
    return bits;
}

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

// Leaf 4 sub-leaf: a cache of sizeKb at level, type 1 data, 2 instruction, 3 unified, shared
// by sharing logical processors, with coreIds the package's core-ID range. 16 ways of 64
// bytes, so the set count is the size in KB.
std::string CacheLeaf(int subleaf, uint32_t type, uint32_t level, uint32_t sizeKb, uint32_t sharing,
                      uint32_t coreIds) {
    const uint32_t eax = type | level << 5 | 1u << 8 | (sharing - 1) << 14 | (coreIds - 1) << 26;
    const uint32_t ebx = (16u - 1) << 22 | (64u - 1);
    return Line("cpuid 0x4 %d = 0x%08X 0x%08X 0x%08X 0", subleaf, eax, ebx, sizeKb - 1);
}

}  // namespace

std::string MachineDescription(const RealProcessor& p, bool withMsrs) {
    const uint32_t fm = FamilyModel(p.signature);
    const uint32_t threads = static_cast<uint32_t>(p.threadsPerCore);
    const uint32_t logical = static_cast<uint32_t>(p.cores) * threads;
    const uint32_t coreIds = PowerOfTwo(static_cast<uint32_t>(p.cores));
    std::string text = Line("cpus %d", std::min<int>(static_cast<int>(logical), kMaxLogicalProcessors));
    text += Line("cpuid 0x0 = 0x%X 0 0 0", HighestLeaf(fm));
    text += "vendor \"GenuineIntel\"\n";
    const uint32_t ebx = p.brandIndex | 8u << 8 | (logical > 1 ? PowerOfTwo(logical) : 1) << 16;
    const uint32_t edx = 0x0383FBFFu | (logical > 1 ? 1u << 28 : 0);
    text += Line("cpuid 0x1 = 0x%08X 0x%08X 0x%08X 0x%08X", p.signature, ebx, fm > 0x6DF ? 0x80u : 0u, edx);
    if (p.leaf2[0] != 0) {
        text += Line("cpuid 0x2 = 0x%08X 0x%08X 0x%08X 0x%08X", p.leaf2[0], p.leaf2[1], p.leaf2[2], p.leaf2[3]);
    }
    if (HasLeaf4(fm) || (IsNetBurst(fm) && HighestLeaf(fm) >= 4)) {
        // The Core 2 generations share their level 2 between the two cores of a die.
        const uint32_t l2Sharing = fm <= 0x106D0 && !IsOldAtom(fm) && p.cores > 1 ? 2 * threads : threads;
        int subleaf = 0;
        text += CacheLeaf(subleaf++, 1, 1, 32, threads, coreIds);
        text += CacheLeaf(subleaf++, 2, 1, 32, threads, coreIds);
        if (p.l2Kb != 0) text += CacheLeaf(subleaf++, 3, 2, p.l2Kb, l2Sharing, coreIds);
        if (p.l3Kb != 0) text += CacheLeaf(subleaf++, 3, 3, p.l3Kb, coreIds * threads, coreIds);
        text += Line("cpuid 0x4 %d = 0 0 0 0", subleaf);
    }
    if (HasLeafB(fm)) {
        text += Line("cpuid 0xB 0 = %u %u 0x100 0", BitsOf(threads), threads);
        text += Line("cpuid 0xB 1 = %u %u 0x201 0", BitsOf(coreIds * threads), logical);
        text += "cpuid 0xB 2 = 0 0 2 0\n";
    }
    if (p.brand != nullptr) {
        text += "cpuid 0x80000000 = 0x80000008 0 0 0\n";
        text += "cpuid 0x80000001 = 0 0 0x1 0x20100800\n";
        text += Line("brand \"%s\"", p.brand);
    }
    if (withMsrs) {
        text += Line("msr 0x17 0x%016llX", static_cast<unsigned long long>(uint64_t{p.platformId} << kPlatformIdShift));
        if (p.tdpWatts != 0) {
            text += Line("msr 0x606 0x%X", kRaplPowerUnitEighthWatt);
            text += Line("msr 0x614 0x%X", p.tdpWatts * 8u);
        }
    }
    return text;
}

}  // namespace ident_program
