/* What amd-mailbox.c needs from the build it is part of. The driver core's back end
 * (amd-mailbox-driver.c) reaches the hardware through the core's PCI and SMN services and
 * maps the tables; the program's (amd-mailbox-program.cpp) goes through IKernelMode and keeps
 * process buffers. */
#ifndef ARDENTIS_SMU_AMD_MAILBOX_HOST_H
#define ARDENTIS_SMU_AMD_MAILBOX_HOST_H

#include "amd-mailbox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The processor is AMD or Hygon. */
bool smuHostIsAmdProcessor(void) AMD_MAILBOX_LINK_NAME(smuHostIsAmdProcessor);

/* CPUID on the calling processor: regs = {eax, ebx, ecx, edx}. */
void smuHostCpuid(u32 leaf, u32 subleaf, u32 regs[4]) AMD_MAILBOX_LINK_NAME(smuHostCpuid);

/* The dword at offset offset of bus 0, device, function 0. A status that is not 0 ends the
 * discovery (the program's back end answers a failed read with 0xFFFFFFFF instead). */
u32 smuHostReadNodeRegister(u32 device, u32 offset, u32 *value)
    AMD_MAILBOX_LINK_NAME(smuHostReadNodeRegister);

#ifdef PELMIX_CORE_BUILD
/* SMN registers behind the root complex of bus (device 0, function 0, pair 0xC4/0xC8);
 * the library runs the mailbox protocol over them. */
u32 smuHostReadSmn(u32 bus, u32 address, u32 *value);
u32 smuHostWriteSmn(u32 bus, u32 address, u32 value);
#else
/* One whole mailbox exchange with six arguments, done by the kernel access interface. */
u32 smuHostSendMessage(u32 msg, u32 *args, u32 bus, u32 cmd, u32 rsp, u32 argsAddress)
    AMD_MAILBOX_LINK_NAME(smuHostSendMessage);
#endif

/* A view of size bytes of the table at physical base (null when none can be made), its
 * release, and a copy of its current contents. */
void *smuHostMapTable(u64 base, u32 size) AMD_MAILBOX_LINK_NAME(smuHostMapTable);
void smuHostUnmapTable(void *table) AMD_MAILBOX_LINK_NAME(smuHostUnmapTable);
void smuHostCopyTable(void *to, const void *table, u32 size) AMD_MAILBOX_LINK_NAME(smuHostCopyTable);

/* The pause between two tries of a poll the SMU refused for a missing prerequisite. */
void smuHostRetryPause(void) AMD_MAILBOX_LINK_NAME(smuHostRetryPause);

/* Trace lines: the driver core's log (debug level, "pelmix: " prefix), or the program's trace
 * (platform/trace.h: standard error, only when asked for). */
#ifdef PELMIX_CORE_BUILD
#include "pelmix_log.h"
#define SMU_TRACE(format, ...) PELMIX_LOG(format, ##__VA_ARGS__)
#else
void smuHostTrace(const char *format, ...) AMD_MAILBOX_LINK_NAME(smuHostTrace)
    __attribute__((format(printf, 1, 2)));
#define SMU_TRACE(format, ...) smuHostTrace(format, ##__VA_ARGS__)
#endif

#ifdef __cplusplus
}
#endif

#endif
