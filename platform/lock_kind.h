// The well-known hardware locks, shared by name with the other hardware tools on the machine.
// One CPUIDMutex per kind is opened before main runs and kept until the process exits.
#pragma once

#include <memory>

class CPUIDMutex;

enum class LockKind : int {
    AccessPci = 0,         // "Access_PCI": PCI configuration index/data pairs
    ApicClockMeasure = 1,  // "Access_APIC_Clk_Measure": the local APIC timer
    IntelOcMailbox = 2,    // "Access_Intel_OC_Mailbox"
    AtiI2c = 3,            // "Access_ATI_I2C": SMU mailboxes
    CpuidSdk = 4,          // "CPUIDSDK": multi-step sequences of the hardware models
    RyzenMaster = 5,       // "AMDRyzenMasterMutex"
    NoLock = 6,            // no lock object: locking always fails
};

// The shared lock name of a kind; null for NoLock and values outside the table.
const char* LockKindName(LockKind kind);

// The process-wide lock object of a kind; empty for NoLock and values outside the table.
std::shared_ptr<CPUIDMutex> LockKindObject(LockKind kind);
