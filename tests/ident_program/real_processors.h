// Real Intel processors as their CPUID describes them (signature, brand string, the cache
// sizes of leaves 2 and 4, the core and thread counts) with the name each must be given.
// Values from Intel's datasheets, specification updates and ARK.
#pragma once

#include <cstdint>
#include <span>

namespace ident_program {

struct RealProcessor {
    const char* expected;   // the "Processor model:" text
    uint32_t signature;     // CPUID leaf 1 eax
    const char* brand;      // leaves 0x80000002..4; null: no brand string
    int cores = 1;          // per package
    int threadsPerCore = 1;
    uint32_t l2Kb = 0;      // leaf 4 (processors with it); per die where two dies share a package
    uint32_t l3Kb = 0;
    uint32_t leaf2[4] = {}; // leaf 2 descriptors of the processors named by them
    uint8_t brandIndex = 0; // leaf 1 ebx bits 7:0
    uint8_t platformId = 0; // MSR 0x17 bits 52:50, when MSRs can be read
    uint8_t tdpWatts = 0;   // MSR 0x614 through 0x606, when MSRs can be read; 0: none
};

std::span<const RealProcessor> RealProcessors();

// Real AMD processors as their CPUID describes them: signature, brand string, BrandId and
// package type (leaf 8000_0001h EBX), cache sizes (leaves 8000_0005h/8000_0006h) and the
// core and thread counts. Values from AMD's revision guides, BIOS and kernel developer's
// guides and product data sheets.
struct RealAmdProcessor {
    const char* expected;   // the "Processor model:" text
    uint32_t signature;     // CPUID leaf 1 eax
    const char* brand;      // leaves 0x80000002..4; null: no brand string
    int cores = 1;          // per package
    int threadsPerCore = 1;
    uint32_t l2Kb = 0;      // per core
    uint32_t l3Kb = 0;
    uint32_t brandIdEbx = 0;  // leaf 8000_0001h ebx: PkgType 31:28, BrandId 15:0
    uint8_t brandId8 = 0;     // leaf 1 ebx bits 7:0
    const char* platform = nullptr;  // the "Platform:" text, where a row checks it
};

std::span<const RealAmdProcessor> RealAmdProcessors();

}  // namespace ident_program
