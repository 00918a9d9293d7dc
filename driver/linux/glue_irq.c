/* Local interrupts off for the core's short timed sections (the APIC timer run-down): the
 * kernel's own timer interrupt must not re-arm the APIC timer while the core watches it. */
#include <linux/irqflags.h>

#include "pelmix_glue.h"

u64 pelmix_irq_save(void)
{
	unsigned long flags;

	local_irq_save(flags);
	return flags;
}

void pelmix_irq_restore(u64 state)
{
	local_irq_restore((unsigned long)state);
}
