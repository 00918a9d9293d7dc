/*
 * Turns the record of one real Intel or AMD processor into the text of a machine description: a
 * cpus line, CPUID leaves written as "cpuid leaf [sub-leaf] = eax ebx ecx edx", vendor and brand
 * lines, ACPI and PCI entries for AMD northbridges, and MSR lines when withMsrs is set. The Intel
 * path derives the family-model and from it the highest basic leaf, then writes leaf 1, leaf 2
 * when descriptors are given, leaf-4 cache sub-leaves and leaf-0xB topology only where the
 * family-model has them. The AMD path picks its extended leaves, northbridge or data-fabric
 * devices and core-count register from family and model. Line builds each line; no state is shared
 * between calls.
 */
#include "processor_machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ident_program {

namespace {

// Only the cpus line is capped; leaf 1 and leaf 0xB still report the full cores × threads.
constexpr int kMaxLogicalProcessors = 8;
constexpr uint64_t kPlatformIdShift = 50;  // MSR 0x17 bits 52:50
constexpr uint32_t kRaplPowerUnitEighthWatt = 3;  // MSR 0x606 bits 3:0: 1/8 W

// Clears the stepping and the processor-type bits 13:12 and keeps extended family, extended model,
// family and model, e.g. 0x906EA gives 0x906E0.
constexpr uint32_t FamilyModel(uint32_t signature) { return signature & 0x0FFF0FF0; }
// Family 15 with no extended family or model.
constexpr bool IsNetBurst(uint32_t fm) { return fm >= 0xF00 && fm <= 0xFFF; }
constexpr bool IsOldAtom(uint32_t fm) {
    return fm == 0x106C0 || fm == 0x20660 || fm == 0x20670 || fm == 0x30650 || fm == 0x30660;
}

// Processors whose caches leaf 4 describes; the older ones name them with leaf-2 descriptors.
constexpr bool HasLeaf4(uint32_t fm) { return fm > 0x6DF && !IsNetBurst(fm); }
// Leaf 0xB came with Nehalem (and the Silvermont Atoms).
constexpr bool HasLeafB(uint32_t fm) { return fm >= 0x106A0 && fm != 0x106D0 && !IsOldAtom(fm); }

// For example 0x106C0 fails HasLeafB (old Atom) but has leaf 4, so gives 0xA; 0xF20 gives 2 and
// 0xF40 gives 5; 0x520 gives 1.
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
// Bits needed to count n values: 1 gives 0, 2 gives 1, 6 gives 3.
uint32_t BitsOf(uint32_t n) {
    uint32_t bits = 0;
    while ((1u << bits) < n) ++bits;
    return bits;
}

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts text longer than 255 characters; the newline is added after the cut.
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
    // Type in bits 4:0, level in 7:5, bit 8 self-initializing, sharing minus one in 25:14 and
    // coreIds minus one in 31:26; type 1, level 1, sharing 2 and coreIds 8 give 0x1C004121, the
    // first Comet Lake entry of the descriptor test.
    const uint32_t eax = type | level << 5 | 1u << 8 | (sharing - 1) << 14 | (coreIds - 1) << 26;
    // One partition, as bits 21:12 hold zero; ecx below then carries the set count minus one.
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
    // Brand index in bits 7:0, CLFLUSH line size 8 × 8 = 64 bytes in 15:8, and the logical count
    // rounded up to a power of two in 23:16, e.g. 12 threads report 16.
    const uint32_t ebx = p.brandIndex | 8u << 8 | (logical > 1 ? PowerOfTwo(logical) : 1) << 16;
    // Bit 28, the multi-threading flag, is set only with more than one logical processor.
    const uint32_t edx = 0x0383FBFFu | (logical > 1 ? 1u << 28 : 0);
    // ecx bit 7 (EIST) is reported only for family-models above 0x6DF.
    text += Line("cpuid 0x1 = 0x%08X 0x%08X 0x%08X 0x%08X", p.signature, ebx, fm > 0x6DF ? 0x80u : 0u, edx);
    // Leaf 2 is written only when its first register is nonzero.
    if (p.leaf2[0] != 0) {
        text += Line("cpuid 0x2 = 0x%08X 0x%08X 0x%08X 0x%08X", p.leaf2[0], p.leaf2[1], p.leaf2[2], p.leaf2[3]);
    }
    // NetBurst models at 0xF30 and above report leaf 5 as highest, so they get leaf 4 as well.
    if (HasLeaf4(fm) || (IsNetBurst(fm) && HighestLeaf(fm) >= 4)) {
        // The Core 2 generations share their level 2 between the two cores of a die.
        const uint32_t l2Sharing = fm <= 0x106D0 && !IsOldAtom(fm) && p.cores > 1 ? 2 * threads : threads;
        int subleaf = 0;
        text += CacheLeaf(subleaf++, 1, 1, 32, threads, coreIds);
        text += CacheLeaf(subleaf++, 2, 1, 32, threads, coreIds);
        if (p.l2Kb != 0) text += CacheLeaf(subleaf++, 3, 2, p.l2Kb, l2Sharing, coreIds);
        // The level 3 is shared by every thread of the package's core-ID range.
        if (p.l3Kb != 0) text += CacheLeaf(subleaf++, 3, 3, p.l3Kb, coreIds * threads, coreIds);
        // An all-zero sub-leaf closes the list.
        text += Line("cpuid 0x4 %d = 0 0 0 0", subleaf);
    }
    if (HasLeafB(fm)) {
        // Sub-leaf 0 is the thread level (ecx 0x100: type 1), sub-leaf 1 the core level (0x201:
        // type 2) and sub-leaf 2 type 0 ends it; 6 cores of 2 threads give shifts 1 and BitsOf(16)
        // = 4 and counts 2 and 12.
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
        // The platform id goes into bits 52:50 and the rest of the register stays zero.
        text += Line("msr 0x17 0x%016llX", static_cast<unsigned long long>(uint64_t{p.platformId} << kPlatformIdShift));
        if (p.tdpWatts != 0) {
            // The power unit and the TDP in units of 1/8 W are written only for a known TDP; 95 W
            // writes 0x2F8.
            text += Line("msr 0x606 0x%X", kRaplPowerUnitEighthWatt);
            text += Line("msr 0x614 0x%X", p.tdpWatts * 8u);
        }
    }
    return text;
}

namespace {

constexpr uint32_t kFamilyK8 = 0xF;
constexpr uint32_t kFamilyZen = 0x17;

// Base family plus extended family, e.g. 0x00800F11 gives 0xF + 0x8 = 0x17; the model joins
// extended model above base model.
uint32_t AmdFamily(uint32_t signature) { return ((signature >> 8) & 0xF) + ((signature >> 20) & 0xFF); }
uint32_t AmdModel(uint32_t signature) { return ((signature >> 4) & 0xF) | ((signature >> 12) & 0xF0); }

// Family 15h models 60h-7Fh and every Zen find their nodes behind a root complex.
bool HasDataFabric(uint32_t signature) {
    const uint32_t family = AmdFamily(signature);
    const uint32_t model = AmdModel(signature);
    return family >= kFamilyZen || (family == 0x15 && model >= 0x60 && model <= 0x7F);
}

// F3xE8 CmpCap: bits 13:12, with bit 15 above them on family 10h.
uint32_t CoreCountField(uint32_t coresLessOne) { return (coresLessOne & 3) << 12 | ((coresLessOne >> 2) & 1) << 15; }

}  // namespace

std::string MachineDescription(const RealAmdProcessor& p, bool withMsrs) {
    const uint32_t family = AmdFamily(p.signature);
    const uint32_t threads = static_cast<uint32_t>(p.threadsPerCore);
    const uint32_t logical = static_cast<uint32_t>(p.cores) * threads;
    std::string text = Line("cpus %d", std::min<int>(static_cast<int>(logical), kMaxLogicalProcessors));
    // Zen parts report basic leaves up to 0xD, the others only leaf 1.
    text += Line("cpuid 0x0 = 0x%X 0 0 0", family >= kFamilyZen ? 0xDu : 1u);
    text += "vendor \"AuthenticAMD\"\n";
    // Unlike the Intel path, bits 23:16 hold the plain logical count, or 0 for a single processor.
    const uint32_t ebx = p.brandId8 | 8u << 8 | (logical > 1 ? logical : 0) << 16;
    const uint32_t edx = 0x0383FBFFu | (logical > 1 ? 1u << 28 : 0);
    text += Line("cpuid 0x1 = 0x%08X 0x%08X 0 0x%08X", p.signature, ebx, edx);
    if (family < kFamilyK8 && p.signature < 0x510) {
        // The SSA/5 has no extended leaves.
        return text;
    }
    // Zen reports extended leaves up to 0x8000001E, family 6 and later up to 0x80000008, older
    // ones up to 0x80000005; a processor without a brand string reports only 0x80000001.
    const uint32_t highest = family >= kFamilyZen ? 0x8000001E : family >= 6 ? 0x80000008 : 0x80000005;
    text += Line("cpuid 0x80000000 = 0x%08X 0 0 0", p.brand != nullptr ? highest : 0x80000001u);
    // ECX bit 1 (CmpLegacy): more than one core.
    text += Line("cpuid 0x80000001 = 0x%08X 0x%08X 0x%X 0xE3D3FBFF", p.signature, p.brandIdEbx,
                 p.cores > 1 ? 2u : 0u);
    if (p.brand != nullptr) text += Line("brand \"%s\"", p.brand);
    text += "cpuid 0x80000005 = 0xFF08FF08 0xFF20FF20 0x40020140 0x40020140\n";
    if (highest >= 0x80000006) {
        // ecx bits 31:16 hold the level 2 in KB and edx bits 31:18 the level 3 in 512 KB units,
        // e.g. 8192 KB writes 16 << 18.
        text += Line("cpuid 0x80000006 = 0 0x42004200 0x%08X 0x%08X", p.l2Kb << 16 | 0x8140, (p.l3Kb / 512) << 18);
    }
    if (highest >= 0x80000008) {
        // 12 logical processors round up to 16, so 4 APIC-ID bits and ecx 0x400B.
        const uint32_t apicBits = BitsOf(PowerOfTwo(logical));
        text += Line("cpuid 0x80000008 = 0x3030 0 0x%08X 0", apicBits << 12 | (logical - 1));
    }
    // ebx bits 15:8 hold threads per core minus one.
    if (family >= kFamilyZen) text += Line("cpuid 0x8000001E = 0 0x%X 0 0", (threads - 1) << 8);

    // The northbridge functions are reached through the ECAM window of an MCFG table.
    if (family >= kFamilyK8) text += "acpi MCFG 0xE0000000/0/0-255\n";
    // Data-fabric machines get a root complex and a fabric device; older K8-class machines get
    // four PCI functions at 00:18, function 0 with header type 0x80, the multi-function flag.
    if (HasDataFabric(p.signature)) {
        text += family >= kFamilyZen ? "root-complex 00 1022:1450\ndata-fabric 0 1022:1460 root-bus=0\n"
                                     : "root-complex 00 1022:1576\ndata-fabric 0 1022:1570 root-bus=0 functions=6\n";
    } else if (family >= kFamilyK8) {
        for (int function = 0; function < 4; ++function) {
            text += Line("pci 00:18.%d 1022:%04X class=060000%s", function, 0x1100 + function,
                         function == 0 ? " header=0x80" : "");
        }
    }
    if (withMsrs) {
        text += "msr 0x10 live counter hz=2.0e9\n";
        // The CmpCap register is written only on machines with the 00:18 northbridge, carrying
        // cores minus one.
        if (family >= kFamilyK8 && !HasDataFabric(p.signature)) {
            text += Line("pci-dword 00:18.3 0xE8 0x%08X", CoreCountField(static_cast<uint32_t>(p.cores) - 1));
        }
    }
    return text;
}

}  // namespace ident_program
