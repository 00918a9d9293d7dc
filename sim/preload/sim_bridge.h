/* What the preload library needs from the simulated machine, as plain C calls. */
#ifndef PELMIX_PRELOAD_SIM_BRIDGE_H
#define PELMIX_PRELOAD_SIM_BRIDGE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the machine named by PELMIX_SIM_MACHINE (or the default one) and loads the driver
 * core on it. 0 on success; otherwise a message has been written to why. */
int bridge_start(char *why, size_t whyBytes);

/* Number of logical processors of the simulated machine (their numbers: offline ones too). */
int bridge_cpu_count(void);
/* Whether processor cpu is online; the number of online processors. */
int bridge_cpu_online(int cpu);
int bridge_online_cpu_count(void);

/* Selects the simulated processor that answers the calling thread's MSR, CPUID and APIC
 * accesses. */
void bridge_select_cpu(int cpu);

/* CPUID of the calling thread's simulated processor. */
void bridge_cpuid(unsigned leaf, unsigned subleaf, unsigned regs[4]);

/* Whether the machine describes a time-stamp counter (MSR 0x10 of processor 0). */
int bridge_has_tsc(void);

/* The simulated machine's time (nanoseconds since it was loaded). */
unsigned long long bridge_now_ns(void);

/* The time-stamp counter (MSR 0x10) of the calling thread's simulated processor at time atNs
 * (bridge_now_ns) and its TSC_AUX (the processor number, as Linux sets it on a single-node
 * machine); 0 when that processor has no MSR 0x10. */
int bridge_rdtsc(unsigned long long atNs, unsigned long long *counter, unsigned *aux);

/* Writes the simulated machine's /proc/stat into text (NUL-terminated); returns its length,
 * or the length it would have had when textBytes is too small. */
size_t bridge_proc_stat(char *text, size_t textBytes);

/* Runs one driver request on the calling thread's simulated processor; returns its status. */
unsigned bridge_request(unsigned code, void *record);

#ifdef __cplusplus
}
#endif

#endif
