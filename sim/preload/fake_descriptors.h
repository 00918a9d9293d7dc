/* Descriptors handed out for the simulated device node. Each is a real descriptor of
 * /dev/null, so its number cannot collide with the program's own files. Also the descriptors
 * of the files the simulation makes up, so that closing them counts as simulation. */
#ifndef PELMIX_PRELOAD_FAKE_DESCRIPTORS_H
#define PELMIX_PRELOAD_FAKE_DESCRIPTORS_H

#include <stdbool.h>

/* Opens a descriptor that stands for the device node; -1 with errno on failure. */
int fake_descriptor_open(void);
/* True when fd stands for the device node. */
bool fake_descriptor_is_device(int fd);
/* Forgets fd (before the real close). */
void fake_descriptor_forget(int fd);

/* Descriptors of files the simulation made up for the program. */
void synthesized_descriptor_track(int fd);
/* True, and fd forgotten, when fd is one of them (before the real close). */
bool synthesized_descriptor_take(int fd);

#endif
