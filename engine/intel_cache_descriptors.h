// Cache sizes from CPUID: the deterministic cache parameters of leaf 4 and the one-byte
// cache descriptors of leaf 2.
#pragma once

#include "engine/cache_info.h"
#include "platform/kernel_mode.h"

#include <cstdint>
#include <span>

namespace ardentis::intel {

// Leaf 4 sub-leaves in order; packageThreads is the number of logical processors of the
// first package (for coresSharing). A later leaf of a level replaces an earlier one.
CacheInfo DecodeCacheParameters(std::span<const CpuRegisters> leaves, uint32_t packageThreads);

// The descriptors of one leaf-2 answer (registers with bit 31 set carry none; the low byte of
// eax is the repeat count, not a descriptor).
CacheInfo DecodeCacheDescriptors(const CpuRegisters& leaf2);

}  // namespace ardentis::intel
