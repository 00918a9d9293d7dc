/* The simulated "/dev/pelmix_drv" and the simulated "/proc/stat" as the program reaches
 * them through the C library. */
#ifndef PELMIX_PRELOAD_DEVICE_NODE_H
#define PELMIX_PRELOAD_DEVICE_NODE_H

#include <stdbool.h>

#define PRELOAD_DEVICE_PATH "/dev/pelmix_drv"
#define PRELOAD_PROC_STAT_PATH "/proc/stat"

bool preload_is_device_path(const char *path);
bool preload_is_proc_stat_path(const char *path);

/* A descriptor reading the simulated machine's current /proc/stat; -1 with errno. */
int preload_open_proc_stat(void);

#endif
