/* The simulated machine's processors where the program asks the operating system: the
 * processor counts and thread affinity. Pinning a thread selects the simulated processor
 * that answers its MSR, CPUID and APIC accesses; the host thread itself is not pinned.
 * Offline processors are left out of every mask, as Linux does: a mask holding only offline
 * processors is refused with EINVAL. */
#include "processors.h"
#include "preload_stats.h"
#include "real_calls.h"
#include "sim_bridge.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Masks of the simulated processors: larger than glibc's fixed cpu_set_t (1024), handled with
 * the sized CPU_*_S macros, as programs handle theirs on machines with more processors. */
#define SIM_MASK_CPUS 4096
typedef struct {
    unsigned long bits[SIM_MASK_CPUS / (8 * sizeof(unsigned long))];
} sim_mask_t;
#define MASK_BYTES sizeof(sim_mask_t)
#define AS_SET(mask) ((cpu_set_t *)(mask))
#define AS_CONST_SET(mask) ((const cpu_set_t *)(mask))

REAL_CALL(long, sysconf, (int))
REAL_CALL(int, pthread_create, (pthread_t *, const pthread_attr_t *, void *(*)(void *), void *))

/* The affinity of the calling thread; an unpinned thread may run on every processor. */
static __thread sim_mask_t threadMask;
static __thread bool threadPinned;

/* Masks set on other threads, taken over by each of them at its next hardware access. */
#define MAX_PENDING 256
static struct {
    _Atomic int state; /* 0 free, 1 being written, 2 ready */
    pthread_t thread;
    sim_mask_t mask;
} pending[MAX_PENDING];

static int lowest_cpu(const sim_mask_t *mask)
{
    int cpu;

    for (cpu = 0; cpu < bridge_cpu_count(); cpu++) {
        if (CPU_ISSET_S(cpu, MASK_BYTES, AS_CONST_SET(mask)))
            return cpu;
    }
    return -1;
}

static void apply_mask(const sim_mask_t *mask)
{
    if (!threadPinned || !CPU_EQUAL_S(MASK_BYTES, AS_CONST_SET(&threadMask), AS_CONST_SET(mask)))
        preload_count_migration();
    threadMask = *mask;
    threadPinned = true;
    bridge_select_cpu(lowest_cpu(mask));
}

/* Copies a caller's set into a full-size set limited to the simulated processors; false
 * when no simulated processor is left (the system call would fail with EINVAL). */
static bool import_mask(size_t size, const cpu_set_t *from, sim_mask_t *to)
{
    int cpu;

    if (!from)
        return false;
    CPU_ZERO_S(MASK_BYTES, AS_SET(to));
    for (cpu = 0; cpu < bridge_cpu_count() && cpu < SIM_MASK_CPUS && (size_t)cpu < size * 8; cpu++) {
        if (CPU_ISSET_S(cpu, size, from) && bridge_cpu_online(cpu))
            CPU_SET_S(cpu, MASK_BYTES, AS_SET(to));
    }
    return CPU_COUNT_S(MASK_BYTES, AS_CONST_SET(to)) > 0;
}

static int export_mask(size_t size, cpu_set_t *to, const sim_mask_t *mask)
{
    int cpu;

    if (!to)
        return EFAULT;
    if (size * 8 < (size_t)bridge_cpu_count())
        return EINVAL;
    CPU_ZERO_S(size, to);
    for (cpu = 0; cpu < bridge_cpu_count() && cpu < SIM_MASK_CPUS; cpu++) {
        if (CPU_ISSET_S(cpu, MASK_BYTES, AS_CONST_SET(mask)))
            CPU_SET_S(cpu, size, to);
    }
    return 0;
}

static void all_cpus(sim_mask_t *mask)
{
    int cpu;

    CPU_ZERO_S(MASK_BYTES, AS_SET(mask));
    for (cpu = 0; cpu < bridge_cpu_count() && cpu < SIM_MASK_CPUS; cpu++) {
        if (bridge_cpu_online(cpu))
            CPU_SET_S(cpu, MASK_BYTES, AS_SET(mask));
    }
}

void preload_take_pending_affinity(void)
{
    pthread_t self = pthread_self();
    int i;

    for (i = 0; i < MAX_PENDING; i++) {
        if (atomic_load(&pending[i].state) == 2 && pthread_equal(pending[i].thread, self)) {
            apply_mask(&pending[i].mask);
            atomic_store(&pending[i].state, 0);
        }
    }
}

static int set_for_other_thread(pthread_t thread, const sim_mask_t *mask)
{
    int i;

    for (i = 0; i < MAX_PENDING; i++) {
        int expected = 0;
        if (atomic_compare_exchange_strong(&pending[i].state, &expected, 1)) {
            pending[i].thread = thread;
            pending[i].mask = *mask;
            atomic_store(&pending[i].state, 2);
            return 0;
        }
    }
    return EAGAIN;
}

static void current_mask(sim_mask_t *mask)
{
    preload_take_pending_affinity();
    if (threadPinned)
        *mask = threadMask;
    else
        all_cpus(mask);
}

int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t *set)
{
    sim_mask_t mask;
    uint64_t span;

    if (!import_mask(size, set, &mask))
        return EINVAL;
    if (!pthread_equal(thread, pthread_self()))
        return set_for_other_thread(thread, &mask);
    span = preload_sim_begin();
    apply_mask(&mask);
    preload_sim_end(span);
    return 0;
}

int pthread_getaffinity_np(pthread_t thread, size_t size, cpu_set_t *set)
{
    sim_mask_t mask;

    if (pthread_equal(thread, pthread_self()))
        current_mask(&mask);
    else
        all_cpus(&mask);
    return export_mask(size, set, &mask);
}

static bool is_calling_thread(pid_t pid)
{
    return pid == 0 || pid == (pid_t)syscall(SYS_gettid);
}

int sched_setaffinity(pid_t pid, size_t size, const cpu_set_t *set)
{
    sim_mask_t mask;

    if (!import_mask(size, set, &mask)) {
        errno = EINVAL;
        return -1;
    }
    if (is_calling_thread(pid)) {
        uint64_t span = preload_sim_begin();
        apply_mask(&mask);
        preload_sim_end(span);
    }
    return 0;
}

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t *set)
{
    sim_mask_t mask;
    int error;

    if (is_calling_thread(pid))
        current_mask(&mask);
    else
        all_cpus(&mask);
    error = export_mask(size, set, &mask);
    if (error) {
        errno = error;
        return -1;
    }
    return 0;
}

int sched_getcpu(void)
{
    sim_mask_t mask;

    current_mask(&mask);
    return lowest_cpu(&mask);
}

/* A new thread starts with its creator's affinity, as on Linux. */
struct ThreadStart {
    void *(*routine)(void *);
    void *argument;
    bool pinned;
    sim_mask_t mask;
};

static void *start_thread(void *data)
{
    struct ThreadStart start = *(struct ThreadStart *)data;

    free(data);
    if (start.pinned)
        apply_mask(&start.mask);
    return start.routine(start.argument);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                   void *argument)
{
    struct ThreadStart *start = malloc(sizeof(*start));
    int error;

    if (!start)
        return EAGAIN;
    start->routine = routine;
    start->argument = argument;
    preload_take_pending_affinity();
    start->pinned = threadPinned;
    start->mask = threadMask;
    error = real_pthread_create()(thread, attributes, start_thread, start);
    if (error)
        free(start);
    return error;
}

long sysconf(int name)
{
    if (name == _SC_NPROCESSORS_ONLN)
        return bridge_online_cpu_count();
    if (name == _SC_NPROCESSORS_CONF)
        return bridge_cpu_count();
    return real_sysconf()(name);
}

int get_nprocs(void)
{
    return bridge_online_cpu_count();
}

int get_nprocs_conf(void)
{
    return bridge_cpu_count();
}
