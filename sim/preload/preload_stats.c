/*
 * Keeps benchmark figures in a file mapped shared, which every thread updates with relaxed atomic
 * adds once preload_stats_start has mapped it. Before that, or with no file, each call only tests
 * the null block. Simulation time comes from each thread's own CPU clock, counts only the
 * outermost of nested spans, and is split between the main thread and all others. Calibration then
 * fixes the per-event costs and sets ready with release ordering, so a reader that sees ready also
 * sees both costs.
 */
#include "preload_stats.h"

#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "real_calls.h"

REAL_CALL(int, open, (const char *, int, ...))
REAL_CALL(int, close, (int))

static struct preload_stats_block *block;
static pid_t owner;
/* Per-thread span nesting; only the span taking it from 0 to 1 reads the clock, and only the end
   bringing it back to 0 adds time. */
static __thread int depth;
/* -1 until this thread's first sim_counter call; owner is the process id, which equals the main
   thread's thread id. */
static __thread int isMain = -1;

static uint64_t thread_cpu_ns(void)
{
    struct timespec now;

    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

static void add(uint64_t *counter, uint64_t amount)
{
    __atomic_fetch_add(counter, amount, __ATOMIC_RELAXED);
}

static uint64_t *sim_counter(void)
{
    if (isMain < 0)
        isMain = (pid_t)syscall(SYS_gettid) == owner;
    return isMain ? &block->sim_ns_main : &block->sim_ns_other;
}

void preload_count_request(void)
{
    if (block)
        add(&block->requests, 1);
}

void preload_count_migration(void)
{
    if (block)
        add(&block->migrations, 1);
}

void preload_count_cpuid(void)
{
    if (block)
        add(&block->cpuids, 1);
}

void preload_count_rdtsc(void)
{
    if (block)
        add(&block->rdtscs, 1);
}

void preload_count_open(void)
{
    if (block)
        add(&block->opens, 1);
}

void preload_count_stat(void)
{
    if (block)
        add(&block->stats, 1);
}

uint64_t preload_sim_begin(void)
{
    /* A nested begin returns 0; its matching end returns early, so that token is never used. */
    if (!block || depth++ > 0)
        return 0;
    return thread_cpu_ns();
}

void preload_sim_end(uint64_t token)
{
    if (!block || --depth > 0)
        return;
    /* The clock reads themselves are simulation overhead: about one read's cost falls outside
     * the measured interval. */
    add(sim_counter(), thread_cpu_ns() - token + block->clock_ns);
}

void preload_sim_add_trap(void)
{
    if (block)
        add(sim_counter(), block->trap_ns);
}

/* VmHWM of /proc/self/status in KiB, 0 when it cannot be read. */
static unsigned long peak_resident_kb(void)
{
    char line[256];
    unsigned long kb = 0;
    FILE *status = fopen("/proc/self/status", "r");

    if (status == NULL)
        return 0;
    while (fgets(line, sizeof(line), status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kb = strtoul(line + 6, NULL, 10);
            break;
        }
    }
    fclose(status);
    return kb;
}

#define CALIBRATION_ROUNDS 2000

static uint64_t calibrate_clock(void)
{
    uint64_t start = thread_cpu_ns();
    int i;

    for (i = 0; i < CALIBRATION_ROUNDS; i++)
        (void)thread_cpu_ns();
    /* Integer average per read, e.g. 2000 reads taking 60000 ns gives 30 ns. */
    return (thread_cpu_ns() - start) / CALIBRATION_ROUNDS;
}

/* What one trapped CPUID costs beyond the handler's own work (which the handler measures):
 * the fault, the signal delivery and the return. Measured on this thread with the trap on. */
static uint64_t calibrate_trap(void)
{
    const uint64_t savedMain = block->sim_ns_main;
    const uint64_t savedOther = block->sim_ns_other;
    uint64_t start = thread_cpu_ns();
    uint64_t spent;
    uint64_t handlers;
    int i;

    for (i = 0; i < CALIBRATION_ROUNDS; i++) {
        unsigned a = 0, b, c = 0, d;
        __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    }
    spent = thread_cpu_ns() - start;
    /* Handler time added during the loop; subtracting it from the loop's time leaves the fault,
       delivery and return cost. */
    handlers = block->sim_ns_main + block->sim_ns_other - savedMain - savedOther;
    /* The calibration's own traps are not the program's. */
    block->sim_ns_main = savedMain;
    block->sim_ns_other = savedOther;
    /* Takes the loop's rounds back out of the CPUID count. */
    block->cpuids -= CALIBRATION_ROUNDS;
    /* Clamped to 0 when the handlers account for more than the whole loop. */
    return spent > handlers ? (spent - handlers) / CALIBRATION_ROUNDS : 0;
}

void preload_stats_start(void)
{
    const char *path = getenv("PELMIX_SIM_STATS");
    int fd;
    void *map;

    owner = getpid();
    if (path == NULL || *path == '\0')
        return;
    fd = real_open()(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    /* The truncated file grows with zeros, so every counter starts at 0 and ready reads 0 until
       calibration. */
    if (ftruncate(fd, sizeof(*block)) != 0) {
        real_close()(fd);
        return;
    }
    map = mmap(NULL, sizeof(*block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    /* The shared mapping stays valid after its descriptor is closed. */
    real_close()(fd);
    if (map == MAP_FAILED)
        return;
    block = map;
    block->magic = PRELOAD_STATS_MAGIC;
    block->version = PRELOAD_STATS_VERSION;
    block->pid = owner;
}

/* Runs once the CPUID trap is installed. */
void preload_stats_calibrate(int trapping)
{
    if (!block)
        return;
    block->clock_ns = calibrate_clock();
    block->trap_ns = trapping ? calibrate_trap() : 0;
    __atomic_store_n(&block->ready, 1, __ATOMIC_RELEASE);
}

__attribute__((destructor)) static void stats_finish(void)
{
    /* A forked child inherits the mapping, but only the loading process records the peak. */
    if (block == NULL || getpid() != owner)
        return;
    block->rss_peak_kb = peak_resident_kb();
}
