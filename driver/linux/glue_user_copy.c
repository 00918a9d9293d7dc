/* Request records in the caller's memory. A copy that faults answers -EFAULT, which the core
 * returns as the request's status. */
#include <linux/errno.h>
#include <linux/uaccess.h>

#include "pelmix_glue.h"

int pelmix_copy_from_user(void *to, const void *from_user, u32 count)
{
	return copy_from_user(to, (const void __user *)from_user, count) ? -EFAULT : 0;
}

int pelmix_copy_to_user(void *to_user, const void *from, u32 count)
{
	return copy_to_user((void __user *)to_user, from, count) ? -EFAULT : 0;
}
