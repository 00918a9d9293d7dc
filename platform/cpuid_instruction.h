// The CPUID instruction, executed on the calling thread's processor.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>

namespace ardentis {

// The first leaf of the range holding `leaf` (basic 0, hypervisor 0x40000000, extended
// 0x80000000, Centaur 0xC0000000); CPUID of it reports the range's highest leaf.
uint32_t CpuidRangeBase(uint32_t leaf);

// Executes CPUID (leaf, subleaf) into regs when the leaf's range reports a nonzero highest
// leaf that is not below it; false (nothing executed, regs untouched) otherwise.
bool ExecuteCpuid(uint32_t leaf, uint32_t subleaf, CpuRegisters* regs);

}  // namespace ardentis
