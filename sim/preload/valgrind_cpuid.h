/* CPUID of the simulated machine for a program run under valgrind, which executes CPUID
 * itself (valgrind_cpuid.c). */
#ifndef PELMIX_PRELOAD_VALGRIND_CPUID_H
#define PELMIX_PRELOAD_VALGRIND_CPUID_H

#include <stdbool.h>

/* Whether the program runs under valgrind: then CPUID and RDTSC must not fault. */
bool preload_under_valgrind(void);

#endif
