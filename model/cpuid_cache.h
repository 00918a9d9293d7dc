// The CPUID results of one logical processor, by leaf; each leaf keeps its sub-leaves in
// reading order. Filling it knows how every leaf with sub-leaves is enumerated.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ardentis {

using CpuidCache = std::map<uint32_t, std::vector<CpuRegisters>>;

// Reads the standard and extended ranges on the calling thread's processor (callers pin it
// first). vendor "AuthenticAMD" adds leaf 0x8FFFFFFF. A request succeeds when the kernel
// answers true (some register non-zero); leaves that fail are left out. Every range and
// every enumeration of sub-leaves stops at the bounds of platform/cpuid_walk_bounds.h, so an
// answer that never ends one (a hypervisor answering every sub-leaf) keeps what came before.
void FillCpuidCache(IKernelMode* kernel, const std::string& vendor, CpuidCache& cache);

}  // namespace ardentis
