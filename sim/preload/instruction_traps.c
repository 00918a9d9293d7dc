#include "instruction_traps.h"
#include "cpuid_trap.h"
#include "tsc_trap.h"

#include <signal.h>
#include <string.h>
#include <ucontext.h>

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
    /* A faulting CPUID or RDTSC is a general protection fault, reported as SI_KERNEL. */
    if (info->si_code == SI_KERNEL && (cpuid_trap_emulate(context) || tsc_trap_emulate(context)))
        return;
    pass_on(signal, info, context);
}

bool instruction_traps_install(void)
{
    struct sigaction action;
    bool cpuid;
    bool tsc;

    /* The handler goes first: an instruction right after its trap is on must find it. */
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = on_segv;
    /* Not deferred: a trap inside the handler (the vDSO's counter read of a clock the
     * simulation takes) is answered too, where a blocked SIGSEGV would end the process. */
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousAction);
    cpuid = cpuid_trap_enable();
    tsc = tsc_trap_enable();
    if (!cpuid && !tsc)
        sigaction(SIGSEGV, &previousAction, NULL);
    return cpuid;
}
