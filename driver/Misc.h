/* PCI configuration space (ECAM), SMN registers, ACPI discovery of the PM timer, HPET and
 * MCFG, timer readings and the base-clock measurement against the local APIC timer. */
#ifndef PELMIX_MISC_H
#define PELMIX_MISC_H

#include "pelmix_types.h"
#include "acpi-tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Interface ---------------------------------------------------------------------- */

/* A timer reading: the first 12 bytes of the 16-byte reply of the timer requests. */
typedef struct TimerValue {
    u64 count;
    u32 frequency; /* Hz */
} TimerValue;

/* ACPI discovery. GetPMTimerPort scans the tables on its first call and returns the port
 * (0 = none) on every call. */
u32 GetPMTimerPort(void);
void scanAcpiTableForStuff(void);
void readPmTimer(const void *table, u32 length);
u32 readHpetTimer(const void *table, u32 length);
void readMcfgPci(const void *table, u32 length);

/* Alternative discovery from the entries of a root table; the core never calls these. */
typedef struct AcpiRootTable {
    AcpiTableHeader header;
    const void *entries; /* u32 physical addresses (RSDT) or u64 (XSDT) */
    u32 count;
} AcpiRootTable;
void scanAcpiEntryForTimer(u64 physical);
void getPortFromRsdt(const AcpiRootTable *root);
void getPortFromXsdt(const AcpiRootTable *root);

/* Frees what the discovery allocated (module unload). */
void ReleaseResources(void);

/* PCI configuration space through the MCFG regions. Statuses of pelmix_status.h. */
u32 ReadPhysicalPCI(u32 bus, u32 device, u32 function, u32 offset, u32 *value);
u32 WritePhysicalPCI(u32 bus, u32 device, u32 function, u32 offset, u32 value);
/* Fills buffer (1024 dwords) with the function's configuration space; dword 64 is zeroed
 * first and reading stops after it for a function without extended space. */
u32 ReadPhysicalPCIDeviceRegisters(u32 bus, u32 device, u32 function, u32 *buffer);

/* SMN registers through a PCI index/data register pair. */
u32 AmdReadSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister,
               u32 address, u32 *value);
u32 AmdWriteSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister,
                u32 address, u32 value);
u32 AmdReadSmnRange(u32 bus, u32 device, u32 function, u32 byteCount, u32 indexRegister,
                    u32 dataRegister, u32 address, void *buffer);

/* Timer readings: true when the timer exists and was read. */
bool ReadPmTimerValue(TimerValue *reading);
bool ReadHpetTimerValue(TimerValue *reading);

/* Physical address of the local APIC from MSR 0x1B; 0 when unreadable. */
u64 RetrieveAPICAddress(void);

/* APIC timer input clock ticks per measurement window (rate windows per second), or a
 * failure code: 1 no PM timer, 2 no local APIC. */
#define BASE_CLOCK_NO_PM_TIMER 1u
#define BASE_CLOCK_NO_APIC 2u
u32 GetBaseClock(u32 rate);
u32 GetBaseClockLegacy(u32 rate);
u32 GetBaseClockX2Apic(u32 rate);

/* ---- Module-wide state -------------------------------------------------------------- */

#define PM_TIMER_FREQUENCY 3579545u

typedef struct PmTimerInfo {
    u32 port;
    u32 frequency;
} PmTimerInfo;

typedef struct HpetTimerInfo {
    u64 base; /* physical address of the register block, 0 = none */
    u32 frequency;
} HpetTimerInfo;

typedef struct McfgInfo {
    AcpiTableHeader header;
    McfgAllocation *entries; /* owned */
    u32 count;
} McfgInfo;

extern u32 ulPMTmrPort;
extern PmTimerInfo pmTimer;
extern HpetTimerInfo hpetTimer;
extern McfgInfo mcfg;
extern const u32 ulPMTimerRes;

/* Returns the discovery state to its load-time zero (entries freed, nothing logged), as
 * unloading and loading the module would. */
void ResetMiscState(void);

#ifdef __cplusplus
}
#endif

#endif
