/* Waits between polls of a hardware mailbox or timer: a sleeping wait, never a busy one. */
#include <linux/delay.h>

#include "pelmix_glue.h"

void pelmix_usleep(u32 min_us, u32 max_us)
{
	usleep_range(min_us, max_us < min_us ? min_us : max_us);
}
