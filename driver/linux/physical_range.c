/* Mapping device registers and firmware areas for the core. */
#include <linux/io.h>
#include <linux/ioport.h>
#include <linux/mm.h>

#include "physical_range.h"

void __iomem *pelmix_map_registers(u64 physical, u32 count)
{
	if (count == 0 || physical + count < physical)
		return NULL;
	/* ioremap refuses RAM with a warning; refuse it quietly first. */
	if (region_intersects(physical, count, IORESOURCE_SYSTEM_RAM, IORES_DESC_NONE) !=
	    REGION_DISJOINT)
		return NULL;
	/* Registers must not be cached (the local APIC, MCHBAR, ECAM, the HPET): an uncached
	 * mapping, whatever the core calls it. */
	return ioremap(physical, count);
}
