/* Intel services of the driver core: the memory controller hub's register window (MCHBAR)
 * on supported client platforms, reads through the overclocking mailbox, the fixed counters
 * used as alternate frequency counters, and the CPUID maximum-leaf limit of MSR 0x1A0.
 * Each service checks that the processor vendor is Intel. */
#ifndef PELMIX_INTEL_H
#define PELMIX_INTEL_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the MCHBAR window. */
#define MCHBAR_WINDOW_SIZE 0x20000u

/* Maps the MCHBAR window when the host bridge 0:0.0 is supported (called at load). */
u32 InitializeIntelMchbar(void);
/* Unmaps it (called at unload); returns 0. */
u32 CleanIntelMchbar(void);

/* Copies size bytes of the window from offset into buffer. */
u32 IntelReadMchbar(u32 offset, void *buffer, u32 size);

/* Sends command/param1/param2 through the OC mailbox; *reply = the mailbox MSR afterwards. */
u32 IntelReadOverclockingMailbox(u8 command, u8 param1, u8 param2, u64 *reply);

/* Lets fixed counters 1 and 2 count in all rings and enables them globally. */
u32 IntelInitiateAlternateFreqCounter(void);

/* Sets (limit) or clears the "limit CPUID maxval" bit of IA32_MISC_ENABLE. */
u32 IntelSetLimitMaxCpuid(bool limit);

/* 0 when id (vendor low 16 bits, device high 16 bits) is a supported host bridge. */
u32 isValidVendorId(u32 id);

/* Reads the mailbox MSR up to attempts times until it is idle; returns the completion code,
 * 0x80000011 after attempts busy reads, or a failed read's status. */
u32 readOverclockingMailbox(u64 *value, u8 attempts);

extern const u32 mchbarSupportedIds[];

#ifdef __cplusplus
}
#endif

#endif
