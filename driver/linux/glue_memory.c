/* Kernel memory for the core: request buffers, table copies, the MSR allow-list. */
#include <linux/mm.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "pelmix_glue.h"

/* Request buffers can reach a few hundred KiB (an MP table, an SMU range): kvmalloc falls
 * back to vmalloc where contiguous pages are short. Every size is bounded by the core. */
void *pelmix_kmalloc(u32 count)
{
	return kvmalloc(count ? count : 1, GFP_KERNEL);
}

void pelmix_kfree(void *p)
{
	kvfree(p);
}

void *pelmix_memcpy(void *to, const void *from, u32 count)
{
	return memcpy(to, from, count);
}

void pelmix_memset(void *to, int value, u32 count)
{
	memset(to, value, count);
}
