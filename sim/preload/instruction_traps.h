/* The SIGSEGV handler behind the emulated instructions: CPUID (cpuid_trap.h) and RDTSC/RDTSCP
 * (tsc_trap.h) fault in the program's threads, and the handler answers them from the
 * simulated machine. Every other SIGSEGV goes to the handler that was there before. */
#ifndef PELMIX_PRELOAD_INSTRUCTION_TRAPS_H
#define PELMIX_PRELOAD_INSTRUCTION_TRAPS_H

#include <stdbool.h>

/* Installs the handler, then turns the traps on for the calling thread (threads created
 * later inherit them). Returns whether CPUID traps; without any trap the previous handler is
 * put back. */
bool instruction_traps_install(void);

#endif
