/* The simulated machine's CPUID for a program that runs under valgrind (the benchmark counts
 * instructions with callgrind). Valgrind executes CPUID itself, so faulting never reaches the
 * simulation; instead valgrind replaces the program's CPUID routine,
 * ardentis::ExecuteCpuid(leaf, subleaf, registers), with the one below, which answers as the
 * trap handler does. Outside valgrind nothing calls it. */
#include "valgrind_cpuid.h"
#include "preload_stats.h"
#include "processors.h"
#include "sim_bridge.h"

#include <stdint.h>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define PRELOAD_HAS_VALGRIND 1
#endif
#endif

bool preload_under_valgrind(void)
{
#ifdef PRELOAD_HAS_VALGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

struct ProgramCpuRegisters {
    uint32_t eax, ebx, ecx, edx;
};

#define RANGE_MASK 0xFFFF0000u

/* As the program's routine: false when the leaf is beyond the highest of its range. The name
 * is valgrind's for a replacement (VG_REPLACE_FUNCTION_ZU in pub_tool_redir.h) of that
 * function in the main executable (soname NONE). */
#define REPLACEMENT _vgr00000ZU_NONE__ZN8ardentis12ExecuteCpuidEjjP12CpuRegisters
bool REPLACEMENT(uint32_t leaf, uint32_t subleaf, struct ProgramCpuRegisters *out);
bool REPLACEMENT(uint32_t leaf, uint32_t subleaf, struct ProgramCpuRegisters *out)
{
    unsigned highest[4];
    unsigned regs[4];

    preload_count_cpuid();
    preload_take_pending_affinity();
    bridge_cpuid(leaf & RANGE_MASK, 0, highest);
    if (highest[0] == 0 || highest[0] < leaf)
        return false;
    bridge_cpuid(leaf, subleaf, regs);
    out->eax = regs[0];
    out->ebx = regs[1];
    out->ecx = regs[2];
    out->edx = regs[3];
    return true;
}
