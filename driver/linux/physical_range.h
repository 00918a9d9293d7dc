/* Which physical ranges the glue maps for the core: device registers and firmware areas,
 * never system RAM (that would hand kernel memory to user space). */
#ifndef PELMIX_PHYSICAL_RANGE_H
#define PELMIX_PHYSICAL_RANGE_H

#include <linux/types.h>

/* The mapping of [physical, physical + count), uncached, or NULL when the range is empty,
 * wraps around, touches system RAM or cannot be mapped. Undone with iounmap. */
void __iomem *pelmix_map_registers(u64 physical, u32 count);

#endif
