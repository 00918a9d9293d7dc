/* The driver core's calls into the AMD SMU mailbox library, which is not built in yet. */
#include "amd-smu-link.h"
#include "pelmix_status.h"

void LinkInitializeAmdSmuMailboxes(void)
{
}

void LinkCleanupAmdSmuMailboxes(void)
{
}

u32 LinkAmdReadPmTable(u32 pciBus, u32 tableIndex, void *table, u32 tableBytes, u32 *tableSize,
                       u32 *tableVersion)
{
    (void)pciBus;
    (void)tableIndex;
    (void)table;
    (void)tableBytes;
    (void)tableSize;
    (void)tableVersion;
    return PELMIX_NOT_SUPPORTED;
}
