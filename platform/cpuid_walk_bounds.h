// How far a walk over CPUID leaves or sub-leaves goes. A processor ends its enumerations
// itself (a null type field, a highest leaf in leaf 0 or 0x80000000, a count in sub-leaf 0),
// but a hypervisor or a damaged answer may never do so; every walk stops at these bounds and
// keeps what it read up to there. They lie far above what any processor describes.
#pragma once

#include <cstdint>

namespace ardentis::cpuid {

// Sub-leaves of a walk that ends at a null type field: cache levels (leaves 4, 0x8000001D),
// topology levels (0xB, 0x1F), SGX EPC sections (0x12). Level numbers are 8 bits wide and
// processors describe fewer than ten levels of either kind.
constexpr uint32_t kMaxEnumeratedSubleaves = 64;

// Sub-leaves of a leaf whose sub-leaf 0 names the highest one in eax (leaves 7, 0x14, 0x17,
// 0x18); processors name at most a handful.
constexpr uint32_t kMaxCountedSubleaves = 64;

// Leaves of one range (standard from 0, extended from 0x80000000): a highest leaf further
// than this from the range's base is read only up to here. Processors stay below 0x30.
constexpr uint32_t kMaxLeavesPerRange = 0x100;

}  // namespace ardentis::cpuid
