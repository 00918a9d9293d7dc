#include "preload_stats.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_ulong requests;
static atomic_ulong migrations;
static pid_t owner;

void preload_count_request(void)
{
    atomic_fetch_add_explicit(&requests, 1, memory_order_relaxed);
}

void preload_count_migration(void)
{
    atomic_fetch_add_explicit(&migrations, 1, memory_order_relaxed);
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

__attribute__((constructor)) static void stats_start(void)
{
    owner = getpid();
}

__attribute__((destructor)) static void stats_write(void)
{
    const char *path = getenv("PELMIX_SIM_STATS");
    FILE *out;

    if (path == NULL || *path == '\0' || getpid() != owner)
        return;
    out = fopen(path, "w");
    if (out == NULL)
        return;
    fprintf(out, "requests %lu\nmigrations %lu\nrss_peak_kb %lu\n",
            atomic_load(&requests), atomic_load(&migrations), peak_resident_kb());
    fclose(out);
}
