/* The core answers with NTSTATUS-style codes; an ioctl answers 0 or a negative errno. The
 * client only tells 0 from an error, but a meaningful errno helps whoever reads strace. */
#include <linux/errno.h>
#include <linux/kernel.h>

#include "pelmix_linux.h"
#include "pelmix_status.h"

static const struct {
	u32 status;
	int errno_value;
} status_errnos[] = {
	{ PELMIX_UNSUCCESSFUL, ENODEV },
	{ PELMIX_ACCESS_DENIED, EACCES },
	{ PELMIX_BUFFER_TOO_SMALL, ENOSPC },
	{ PELMIX_NOT_SUPPORTED, EOPNOTSUPP },
	{ PELMIX_OUT_OF_RANGE, ERANGE },
	{ PELMIX_TIMEOUT, ETIMEDOUT },
	{ PELMIX_UNKNOWN_TABLE_VERSION, EPROTO },
	{ PELMIX_NO_RESOURCES, ENOMEM },
	{ PELMIX_INVALID_SIZE, EINVAL },
};

long pelmix_status_errno(u32 status)
{
	s32 as_errno = (s32)status;
	size_t i;

	if (status == PELMIX_SUCCESS)
		return 0;
	/* A glue result (-EFAULT, -EIO, ...) or the core's own -ENOMEM / -EINVAL. */
	if (as_errno < 0 && as_errno >= -MAX_ERRNO)
		return as_errno;
	for (i = 0; i < ARRAY_SIZE(status_errnos); i++) {
		if (status_errnos[i].status == status)
			return -status_errnos[i].errno_value;
	}
	/* Overclocking mailbox completion codes and anything else. */
	return -EIO;
}
