/* CPUID and MSRs of the processor executing the request (the request keeps its thread on one
 * processor, see pelmix_request.c). The faulting forms turn an MSR the processor does not
 * have into -EIO instead of an oops. */
#include <asm/msr.h>
#include <asm/processor.h>

#include "pelmix_glue.h"

void pelmix_cpuid(u32 leaf, u32 subleaf, u32 regs[4])
{
	cpuid_count(leaf, subleaf, &regs[0], &regs[1], &regs[2], &regs[3]);
}

int ReadMsr(u32 msr, u64 *value)
{
	u64 read;

	if (rdmsrl_safe(msr, &read))
		return -EIO;
	*value = read;
	return 0;
}

int WriteMsr(u32 msr, u64 value)
{
	return wrmsrl_safe(msr, value) ? -EIO : 0;
}
