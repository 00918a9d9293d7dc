/* CPUID emulation through CPUID faulting. */
#include "cpuid_trap.h"
#include "preload_stats.h"
#include "processors.h"
#include "sim_bridge.h"

#include <asm/prctl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The two-byte CPUID encoding 0F A2, checked before emulating and stepped over afterwards. */
#define CPUID_OPCODE_0 0x0F
#define CPUID_OPCODE_1 0xA2
#define CPUID_LENGTH 2

bool cpuid_trap_emulate(ucontext_t *uc)
{
    const unsigned char *ip = (const unsigned char *)uc->uc_mcontext.gregs[REG_RIP];
    unsigned regs[4];
    uint64_t span;

    /* Any other faulting instruction is left to the caller, unemulated and uncounted. */
    if (ip[0] != CPUID_OPCODE_0 || ip[1] != CPUID_OPCODE_1)
        return false;
    span = preload_sim_begin();
    preload_count_cpuid();
    preload_sim_add_trap();
    /* Taken before bridge_cpuid, which answers from the calling thread's simulated processor. */
    preload_take_pending_affinity();
    bridge_cpuid((unsigned)uc->uc_mcontext.gregs[REG_RAX], (unsigned)uc->uc_mcontext.gregs[REG_RCX],
                 regs);
    /* CPUID writes the 32-bit registers, which clears their upper halves. */
    uc->uc_mcontext.gregs[REG_RAX] = regs[0];
    uc->uc_mcontext.gregs[REG_RBX] = regs[1];
    uc->uc_mcontext.gregs[REG_RCX] = regs[2];
    uc->uc_mcontext.gregs[REG_RDX] = regs[3];
    /* Resumes after the instruction; without this the thread would fault on the same CPUID again. */
    uc->uc_mcontext.gregs[REG_RIP] += CPUID_LENGTH;
    preload_sim_end(span);
    return true;
}

bool cpuid_trap_enable(void)
{
    /* ARCH_SET_CPUID with 0 makes CPUID fault for the calling thread. */
    if (syscall(SYS_arch_prctl, ARCH_SET_CPUID, 0) != 0) {
        fprintf(stderr, "pelmix-preload: this host cannot fault CPUID; "
                        "programs see the host's CPUID, not the simulated machine's\n");
        return false;
    }
    return true;
}
