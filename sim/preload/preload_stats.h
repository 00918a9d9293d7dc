/* What the preloaded program asked of the simulated machine, for benchmarks: driver requests
 * and thread migrations. With PELMIX_SIM_STATS set to a file name, the counts and the process's
 * peak resident memory are written to that file when the program exits. */
#ifndef PRELOAD_STATS_H
#define PRELOAD_STATS_H

void preload_count_request(void);
void preload_count_migration(void);

#endif
