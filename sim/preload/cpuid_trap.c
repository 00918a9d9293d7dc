/* CPUID emulation through CPUID faulting. */
#include "cpuid_trap.h"
#include "preload_stats.h"
#include "processors.h"
#include "sim_bridge.h"

#include <asm/prctl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#define CPUID_OPCODE_0 0x0F
#define CPUID_OPCODE_1 0xA2
#define CPUID_LENGTH 2

static struct sigaction previousAction;

static void pass_on(int signal, siginfo_t *info, void *context)
{
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler == SIG_IGN)
        return;
    if (previousAction.sa_handler != SIG_DFL) {
        previousAction.sa_handler(signal);
        return;
    }
    /* Default action: restore it; returning re-runs the faulting instruction, which then
     * ends the process as it would have without this library. */
    struct sigaction fallback;
    memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGSEGV, &fallback, NULL);
}

static void on_segv(int signal, siginfo_t *info, void *context)
{
    ucontext_t *uc = context;
    const unsigned char *ip = (const unsigned char *)uc->uc_mcontext.gregs[REG_RIP];
    unsigned regs[4];
    uint64_t span;

    /* A faulting CPUID is a general protection fault, reported as SI_KERNEL. */
    if (info->si_code != SI_KERNEL || ip[0] != CPUID_OPCODE_0 || ip[1] != CPUID_OPCODE_1) {
        pass_on(signal, info, context);
        return;
    }
    span = preload_sim_begin();
    preload_count_cpuid();
    preload_sim_add_trap();
    preload_take_pending_affinity();
    bridge_cpuid((unsigned)uc->uc_mcontext.gregs[REG_RAX], (unsigned)uc->uc_mcontext.gregs[REG_RCX],
                 regs);
    /* CPUID writes the 32-bit registers, which clears their upper halves. */
    uc->uc_mcontext.gregs[REG_RAX] = regs[0];
    uc->uc_mcontext.gregs[REG_RBX] = regs[1];
    uc->uc_mcontext.gregs[REG_RCX] = regs[2];
    uc->uc_mcontext.gregs[REG_RDX] = regs[3];
    uc->uc_mcontext.gregs[REG_RIP] += CPUID_LENGTH;
    preload_sim_end(span);
}

bool cpuid_trap_install(void)
{
    struct sigaction action;

    /* The handler goes first: a CPUID right after faulting is on must find it. */
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = on_segv;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousAction);
    if (syscall(SYS_arch_prctl, ARCH_SET_CPUID, 0) != 0) {
        sigaction(SIGSEGV, &previousAction, NULL);
        fprintf(stderr, "pelmix-preload: this host cannot fault CPUID; "
                        "programs see the host's CPUID, not the simulated machine's\n");
        return false;
    }
    return true;
}
