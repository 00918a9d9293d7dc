/* The program's clock reads as system calls. With RDTSC trapping (tsc_trap.h) the vDSO's
 * counter reads would trap on every clock_gettime; the system call gives the same time for a
 * fraction of that cost. A read of a clock that the counter drives primes the RDTSC trap
 * first: programs time the counter against these clocks (a clock read, RDTSC, wait, a clock
 * read, RDTSC), and both RDTSCs must then cost the same. Only threads that read the counter
 * themselves are primed (tsc_trap.h). */
#include <stddef.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "tsc_trap.h"

static bool driven_by_the_counter(clockid_t clock)
{
    switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_BOOTTIME:
    case CLOCK_TAI:
        return true;
    default:
        return false;
    }
}

int clock_gettime(clockid_t clock, struct timespec *now)
{
    if (driven_by_the_counter(clock))
        tsc_trap_prime();
    return (int)syscall(SYS_clock_gettime, clock, now);
}

int gettimeofday(struct timeval *restrict now, void *restrict zone)
{
    return (int)syscall(SYS_gettimeofday, now, zone);
}
