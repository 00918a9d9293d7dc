/* CPUID answered from the simulated machine: CPUID faulting makes the instruction trap, and
 * the SIGSEGV handler fills EAX..EDX from the calling thread's simulated processor. */
#ifndef PELMIX_PRELOAD_CPUID_TRAP_H
#define PELMIX_PRELOAD_CPUID_TRAP_H

#include <stdbool.h>

/* Turns CPUID faulting on for the calling thread (threads created later inherit it) and
 * installs the handler. False, after one line on stderr, when the host cannot fault CPUID:
 * the host's own CPUID then shows through. */
bool cpuid_trap_install(void);

#endif
