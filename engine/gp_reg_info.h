// GPRegInfo: the engine's register slot. It has the CpuRegisters layout: ecx holds the MSR
// number, edx:eax the 64-bit value; ebx is the engine's marker (1 when the slot was read
// through ReadRegisterMarked). A failed read leaves the whole slot zero, MSR number included.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>

using GPRegInfo = CpuRegisters;

inline constexpr uint32_t kSlotMarked = 1;

// The slot holds a successful read (a failed or never-made read leaves ecx 0).
inline bool SlotHasValue(const GPRegInfo& slot) { return slot.ecx != 0; }

inline uint64_t SlotValue(const GPRegInfo& slot) {
    return (static_cast<uint64_t>(slot.edx) << 32) | slot.eax;
}

// Bits high..low of a 32-bit register half, shifted down.
struct BitField {
    unsigned high;
    unsigned low;

    constexpr uint32_t Of(uint32_t value) const {
        const unsigned width = high - low + 1;
        const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
        return (value >> low) & mask;
    }
};

constexpr bool BitSet(uint32_t value, unsigned bit) { return ((value >> bit) & 1u) != 0; }
