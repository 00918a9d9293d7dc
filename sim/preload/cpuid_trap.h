/* CPUID answered from the simulated machine: CPUID faulting makes the instruction trap, and
 * the SIGSEGV handler (instruction_traps.h) fills EAX..EDX from the calling thread's simulated
 * processor. */
#ifndef PELMIX_PRELOAD_CPUID_TRAP_H
#define PELMIX_PRELOAD_CPUID_TRAP_H

#include <stdbool.h>
#include <ucontext.h>

/* Turns CPUID faulting on for the calling thread (threads created later inherit it). False,
 * after one line on stderr, when the host cannot fault CPUID: the host's own CPUID then shows
 * through. */
bool cpuid_trap_enable(void);

/* Emulates the trapped instruction at the context's RIP when it is CPUID; false otherwise. */
bool cpuid_trap_emulate(ucontext_t *uc);

#endif
