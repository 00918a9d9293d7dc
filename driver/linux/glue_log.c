/* The core's log lines. Each format starts with the kernel's debug level marker and
 * "pelmix: ", so printk files them at debug level as they are. */
#include <linux/printk.h>

#include "pelmix_glue.h"

int pelmix_printf(const char *format, ...)
{
	va_list args;
	int length;

	va_start(args, format);
	length = vprintk(format, args);
	va_end(args);
	return length;
}
