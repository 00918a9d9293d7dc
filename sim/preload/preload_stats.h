/* What the preloaded program asked of the simulated machine and what the simulation cost, for
 * benchmarks. With PELMIX_SIM_STATS naming a file, the library keeps its figures in that file,
 * mapped shared, so that a benchmark can read them while the program runs (layout below).
 * Without it every call here costs a test and nothing else. */
#ifndef PRELOAD_STATS_H
#define PRELOAD_STATS_H

#include <stdint.h>

#define PRELOAD_STATS_MAGIC 0x53544153u /* "SATS" */
#define PRELOAD_STATS_VERSION 4u

/* The file's layout. Every counter only grows; readers take two snapshots and subtract. */
struct preload_stats_block {
    uint32_t magic;
    uint32_t version;
    uint64_t requests;        /* driver requests (ioctl on the device node) */
    uint64_t migrations;      /* affinity changes of a thread */
    uint64_t cpuids;          /* CPUID instructions executed (trapped) */
    uint64_t rdtscs;          /* RDTSC and RDTSCP instructions trapped (the vDSO's clock reads too) */
    uint64_t opens;           /* opens of the device node */
    uint64_t stats;           /* stat calls on the device node's path (answered without a system call) */
    uint64_t sim_ns_main;     /* CPU time inside the simulation, main thread */
    uint64_t sim_ns_other;    /* the same, every other thread */
    uint64_t trap_ns;         /* calibrated kernel cost of one CPUID trap, counted as simulation */
    uint64_t clock_ns;        /* calibrated cost of one thread-clock read, counted as simulation */
    uint64_t rss_peak_kb;     /* VmHWM when the program exited */
    int32_t pid;              /* the program's process */
    int32_t ready;            /* 1 once the calibration is done */
};

/* Maps the figures' file (at load, before anything is counted). */
void preload_stats_start(void);
/* Measures the costs counted per event (once the CPUID trap is in place or known absent). */
void preload_stats_calibrate(int trapping);
void preload_count_request(void);
void preload_count_migration(void);
void preload_count_cpuid(void);
void preload_count_rdtsc(void);
void preload_count_open(void);
void preload_count_stat(void);

/* A span of simulation work on the calling thread: begin returns a token for end. Nested spans
 * count once, at the outermost. */
uint64_t preload_sim_begin(void);
void preload_sim_end(uint64_t token);

/* Adds the calibrated trap cost for one CPUID or RDTSC trap taken on the calling thread. */
void preload_sim_add_trap(void);

#endif
