/* Where the driver core meets the AMD SMU mailbox library (smu/). The library is not built
 * into the core yet: until it lands, load and unload have nothing to set up and the
 * power-management table service answers "not supported". When it lands, these three
 * functions (amd-smu-link.c) call InitializeAmdSmuMailboxes, CleanupAmdSmuMailboxes and
 * AmdReadPmTable. */
#ifndef PELMIX_AMD_SMU_LINK_H
#define PELMIX_AMD_SMU_LINK_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void LinkInitializeAmdSmuMailboxes(void);
void LinkCleanupAmdSmuMailboxes(void);

/* Fills table (tableBytes long) with SMU power-management table tableIndex of the SMU on
 * pciBus; *tableSize and *tableVersion describe the table. 0xC0000023 when tableBytes is too
 * small (size and version still filled in). */
u32 LinkAmdReadPmTable(u32 pciBus, u32 tableIndex, void *table, u32 tableBytes, u32 *tableSize,
                       u32 *tableVersion);

#ifdef __cplusplus
}
#endif

#endif
