/* Module entry points of pelmix-core, called by the kernel glue. */
#include "pelmix_core.h"
#include "amd-smu-link.h"
#include "intel.h"
#include "ioctl_handler.h"
#include "Misc.h"
#include "msr-permissions.h"

void init_blob(void)
{
    ResetBaseClockMessages();
    SetMsrPermissions();
    GetPMTimerPort();
    LinkInitializeAmdSmuMailboxes();
    InitializeIntelMchbar();
}

void deinit_blob(void)
{
    ReleaseResources();
    FreeMsrHashTable();
    LinkCleanupAmdSmuMailboxes();
    CleanIntelMchbar();
}
