/* Descriptors handed out for the simulated device node. Each is a real descriptor of
 * /dev/null, so its number cannot collide with the program's own files. */
#ifndef PELMIX_PRELOAD_FAKE_DESCRIPTORS_H
#define PELMIX_PRELOAD_FAKE_DESCRIPTORS_H

#include <stdbool.h>

/* Opens a descriptor that stands for the device node; -1 with errno on failure. */
int fake_descriptor_open(void);
/* True when fd stands for the device node. */
bool fake_descriptor_is_device(int fd);
/* Forgets fd (before the real close). */
void fake_descriptor_forget(int fd);

#endif
