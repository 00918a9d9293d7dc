/* Start of the preload library: load the simulated machine and the driver core on it, then
 * let CPUID and RDTSC trap (not under valgrind, which executes both itself: there the
 * program's CPUID routine is replaced instead, and RDTSC reads the host's counter). */
#include "instruction_traps.h"
#include "preload_stats.h"
#include "sim_bridge.h"
#include "valgrind_cpuid.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Exit status when the simulated machine cannot be loaded (a description it cannot use, with
 * the line and the reason on standard error): 2, as for any wrong input. */
#define PRELOAD_START_FAILURE 2

__attribute__((constructor)) static void preload_start(void)
{
    char why[512];

    /* valgrind's launcher only starts the tool, which runs the program with this library. */
    if (strcmp(program_invocation_short_name, "valgrind.bin") == 0 || strcmp(program_invocation_short_name, "valgrind") == 0)
        return;
    preload_stats_start();
    if (bridge_start(why, sizeof(why)) != 0) {
        fprintf(stderr, "pelmix-preload: %s\n", why);
        _exit(PRELOAD_START_FAILURE);
    }
    preload_stats_calibrate(preload_under_valgrind() ? 0 : instruction_traps_install());
}
