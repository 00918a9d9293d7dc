// Processor names of the CPUID leaf 1 brand index (ebx bits 7:0).
#pragma once

#include <cstdint>

namespace ardentis::intel {

// The name of brandIndex on a processor with this signature; null for 0 or an unlisted index.
const char* GetBrandIndexName(uint32_t signatureRaw, uint32_t brandIndex);

}  // namespace ardentis::intel
