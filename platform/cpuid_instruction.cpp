/*
 * Checks with CPUID of the range's first leaf that the leaf exists, then executes it; otherwise
 * reports failure with regs untouched.
 */
#include "platform/cpuid_instruction.h"

#include <cpuid.h>

namespace ardentis {

namespace {

constexpr uint32_t kCpuidRangeMask = 0xFFFF0000u;

}  // namespace

uint32_t CpuidRangeBase(uint32_t leaf) {
    // Keeps the top 16 bits: 0x8000001E gives 0x80000000.
    return leaf & kCpuidRangeMask;
}

bool ExecuteCpuid(uint32_t leaf, uint32_t subleaf, CpuRegisters* regs) {
    unsigned int highest = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(CpuidRangeBase(leaf), highest, ebx, ecx, edx);
    // Example: highest 0x80000008 rejects leaf 0x8000001E.
    if (highest == 0 || highest < leaf) {
        return false;
    }
    unsigned int eax = 0;
    __cpuid_count(leaf, subleaf, eax, ebx, ecx, edx);
    regs->eax = eax;
    regs->ebx = ebx;
    regs->ecx = ecx;
    regs->edx = edx;
    return true;
}

}  // namespace ardentis
