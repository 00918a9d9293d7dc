/* RDTSC and RDTSCP answered from the simulated machine: PR_SET_TSC(PR_TSC_SIGSEGV) makes them
 * trap, and the SIGSEGV handler (instruction_traps.h) answers with the calling thread's
 * simulated processor's time-stamp counter (its MSR 0x10) and, for RDTSCP, its TSC_AUX (the
 * processor number). The kernel's vDSO clock reads trap too; they get the host's counter. */
#ifndef PELMIX_PRELOAD_TSC_TRAP_H
#define PELMIX_PRELOAD_TSC_TRAP_H

#include <stdbool.h>
#include <ucontext.h>

/* Makes RDTSC trap for the calling thread (threads created later inherit it) when the
 * machine describes a time-stamp counter. False when it describes none, or, after one line
 * on stderr, when the host refuses: the host's counter then shows through. */
bool tsc_trap_enable(void);

/* Takes one trap of the library's own (not counted), so that the program's next RDTSC finds
 * the trap path warm. The first trap after a pause costs several times a warm one, and an
 * interval timed between a clock read and an RDTSC would otherwise lose that difference.
 * Only in the thread that loaded the library and in threads that have run an RDTSC or RDTSCP
 * of their own: the others do nothing here. */
void tsc_trap_prime(void);

/* Emulates the trapped instruction at the context's RIP when it is RDTSC or RDTSCP; false
 * otherwise. */
bool tsc_trap_emulate(ucontext_t *uc);

#endif
