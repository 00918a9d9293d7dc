// CPUID leaves and fields that the topology code reads (Intel SDM vol. 2A "CPUID",
// AMD APM vol. 3 appendix E).
#pragma once

#include <cstdint>

namespace ardentis::cpuid {

// Bits high..low of value, shifted down.
constexpr uint32_t Field(uint32_t value, unsigned high, unsigned low) {
    const unsigned width = high - low + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return (value >> low) & mask;
}

constexpr uint32_t kLeafVendor = 0x00000000;           // eax: highest standard leaf
constexpr uint32_t kLeafFeatures = 0x00000001;         // eax: signature
    constexpr unsigned kFeaturesEbxLogicalHigh = 23;   // ebx 23..16: logical processors per package
    constexpr unsigned kFeaturesEbxLogicalLow = 16;
    constexpr unsigned kFeaturesEbxApicIdHigh = 31;    // ebx 31..24: initial APIC ID
    constexpr unsigned kFeaturesEbxApicIdLow = 24;
    constexpr uint32_t kFeaturesEdxHtt = 1u << 28;
    constexpr uint32_t kFeaturesEcxHypervisor = 1u << 31;  // running under a hypervisor
constexpr uint32_t kLeafCacheParameters = 0x00000004;  // sub-leaf 0: first cache level
    constexpr unsigned kCacheEaxSharingHigh = 25;      // eax 25..14: logical processors sharing - 1
    constexpr unsigned kCacheEaxSharingLow = 14;
    constexpr unsigned kCacheEaxCoresHigh = 31;        // eax 31..26: cores per package - 1
    constexpr unsigned kCacheEaxCoresLow = 26;
constexpr uint32_t kLeafExtendedTopology = 0x0000000B;
    constexpr unsigned kTopologyEaxShiftHigh = 4;      // eax 4..0: APIC-ID bits below the next level
    constexpr unsigned kTopologyEcxLevelHigh = 7;      // ecx 7..0: level number (the sub-leaf)
    constexpr unsigned kTopologyEcxTypeHigh = 15;      // ecx 15..8: level type, 0 = no more levels
    constexpr unsigned kTopologyEcxTypeLow = 8;
    constexpr uint32_t kTopologyTypeSmt = 1;
    constexpr uint32_t kTopologyTypeCore = 2;

constexpr uint32_t kLeafExtendedMax = 0x80000000;      // eax: highest extended leaf
constexpr uint32_t kLeafAmdSizeIdentifiers = 0x80000008;
    constexpr unsigned kSizeEcxThreadsHigh = 7;        // ecx 7..0: logical processors - 1
    constexpr unsigned kSizeEcxApicIdSizeHigh = 15;    // ecx 15..12: APIC-ID bits of the package
    constexpr unsigned kSizeEcxApicIdSizeLow = 12;
constexpr uint32_t kLeafAmdProcessorTopology = 0x8000001E;
    constexpr unsigned kAmdTopoEbxCoreIdHigh = 7;      // ebx 7..0: core ID
    constexpr unsigned kAmdTopoEbxThreadsHigh = 15;    // ebx 15..8: threads per core - 1
    constexpr unsigned kAmdTopoEbxThreadsLow = 8;
    constexpr unsigned kAmdTopoEcxNodeIdHigh = 7;      // ecx 7..0: node ID
    constexpr unsigned kAmdTopoEcxNodesHigh = 10;      // ecx 10..8: nodes per processor - 1
    constexpr unsigned kAmdTopoEcxNodesLow = 8;
constexpr uint32_t kLeafAmdExtendedTopology = 0x80000026;  // sub-leaves 0..3; edx: x2APIC ID
    constexpr uint32_t kAmdExtendedTopologySubleaves = 4;
    constexpr uint32_t kAmdLevelCore = 1;              // level types in ecx 15..8
    constexpr uint32_t kAmdLevelComplex = 2;
    constexpr uint32_t kAmdLevelDie = 3;
    constexpr uint32_t kAmdLevelSocket = 4;

}  // namespace ardentis::cpuid
