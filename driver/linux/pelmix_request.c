/* One ioctl on "/dev/pelmix_drv": the core's handler for the request code runs on the
 * processor the caller is on, and its status becomes the ioctl's result. */
#include <linux/fs.h>
#include <linux/preempt.h>

#include "ioctl_handler.h"
#include "pelmix_linux.h"

long pelmix_request(struct file *file, unsigned int code, unsigned long user_record)
{
	u32 status;

	/* A request reads the MSRs and the local APIC of one processor, possibly over several
	 * steps with sleeps between them: the thread stays on its processor until it is done.
	 * It may still sleep and fault in user pages meanwhile. */
	migrate_disable();
	status = pelmix_dispatch(code, (void *)user_record);
	migrate_enable();
	return pelmix_status_errno(status);
}
