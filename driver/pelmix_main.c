/* Module entry points of pelmix-core, called by the kernel glue. */
#include "pelmix_core.h"
#include "intel.h"
#include "ioctl_handler.h"
#include "Misc.h"
#include "amd-mailbox.h"
#include "msr-permissions.h"

void init_blob(void)
{
    ResetBaseClockMessages();
    SetMsrPermissions();
    GetPMTimerPort();
    InitializeAmdSmuMailboxes();
    InitializeIntelMchbar();
}

void deinit_blob(void)
{
    ReleaseResources();
    FreeMsrHashTable();
    CleanupAmdSmuMailboxes();
    CleanIntelMchbar();
}
