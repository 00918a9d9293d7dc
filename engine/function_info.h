// FunctionInfo: one CPUID leaf result or one MSR slot, as the engine hands them out in lists.
#pragma once

#include "engine/gp_reg_info.h"

#include <cstdint>

struct FunctionInfo {
    uint32_t function = 0;     // CPUID leaf, or 0 for an MSR entry
    uint32_t subfunction = 0;  // CPUID sub-leaf
    GPRegInfo regs;            // CPUID eax, ebx, ecx, edx, or the MSR slot
};
