/* 32-bit port input: the ACPI PM timer, at the port the FADT names. */
#include <linux/io.h>

#include "pelmix_glue.h"

int ReadPhysicalPort32(u32 port, u32 *value)
{
	/* Port numbers are 16 bits wide; anything above cannot be a timer port. */
	if (port > 0xFFFF - 3)
		return -EINVAL;
	*value = inl(port);
	return 0;
}
