/* Mappings the core keeps across requests (the local APIC timer window, the MCHBAR window)
 * and the register accesses through them. */
#include <linux/io.h>

#include "pelmix_glue.h"
#include "physical_range.h"

void *pelmix_ioremap_cache(u64 physical, u32 count)
{
	return (void __force *)pelmix_map_registers(physical, count);
}

void pelmix_iounmap(void *mapping)
{
	if (mapping)
		iounmap((void __iomem __force *)mapping);
}

u32 pelmix_mmio_read32(const volatile void *address)
{
	return readl((const volatile void __iomem __force *)address);
}

void pelmix_mmio_write32(volatile void *address, u32 value)
{
	writel(value, (volatile void __iomem __force *)address);
}
