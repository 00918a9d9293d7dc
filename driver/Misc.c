/* ACPI discovery of the PM timer, the HPET and the MCFG regions, and the module-wide state
 * the other services read. */
#include "Misc.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

/* The PM timer port from the FADT. It is 0 until discovery finds a port, and it goes back to 0
   when the probe in GetPMTimerPort gets no answer. */
u32 ulPMTmrPort;
PmTimerInfo pmTimer;
HpetTimerInfo hpetTimer;
McfgInfo mcfg;
const u32 ulPMTimerRes = PM_TIMER_FREQUENCY;

/* Makes the scan and the probe in GetPMTimerPort happen once; only ResetMiscState clears it. */
static bool pmTimerPortChecked;

static u32 readU32(const u8 *p)
{
    /* Assembles the value little-endian byte by byte, so the bytes need no alignment: 08 04 00 00
       gives 0x408. */
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

static u64 readU64(const u8 *p)
{
    return (u64)readU32(p) | ((u64)readU32(p + 4) << 32);
}

static bool signatureIs(const void *table, const char *signature)
{
    /* Compares four characters only, since table signatures carry no terminating NUL. */
    return strncmp((const char *)table, signature, 4) == 0;
}

u32 GetPMTimerPort(void)
{
    PELMIX_LOG("misc %d", 841);
    /* The flag is set before the scan, so a failed discovery is not retried on later calls. */
    if (!pmTimerPortChecked) {
        pmTimerPortChecked = true;
        if (ulPMTmrPort == 0)
            scanAcpiTableForStuff();
        if (ulPMTmrPort != 0 && ulPMTmrPort != 0xFFFFFFFFu) {
            u32 value = 0xFFFFFFFFu;
            if (ReadPhysicalPort32(ulPMTmrPort, &value) != 0)
                value = 0xFFFFFFFFu;
            if (value == 0xFFFFFFFFu) {
                /* Nothing answers at the port the firmware gave. */
                ulPMTmrPort = 0;
                pmTimer.port = 0;
            }
        }
    }
    return ulPMTmrPort;
}

struct AcpiTableReader {
    const char *signature;
    /* Called with the table and the length from its own header. */
    void (*read)(const void *table, u32 length);
};

static void readHpetTable(const void *table, u32 length)
{
    /* Fits readHpetTimer to the reader signature; its status is dropped. */
    readHpetTimer(table, length);
}

/* Read in this order on each scan; a table that pelmix_acpi_get_table does not return is skipped. */
static const struct AcpiTableReader acpiTableReaders[] = {
    {"FACP", readPmTimer},
    {"HPET", readHpetTable},
    {"MCFG", readMcfgPci},
};

void scanAcpiTableForStuff(void)
{
    u32 i;

    PELMIX_LOG("misc %d", 1038);
    for (i = 0; i < sizeof(acpiTableReaders) / sizeof(acpiTableReaders[0]); i++) {
        const void *table = NULL;
        const AcpiTableHeader *header;
        int oemTextLength;

        if (pelmix_acpi_get_table(acpiTableReaders[i].signature, 0, &table) != 0 || table == NULL)
            continue;
        header = (const AcpiTableHeader *)table;
        /* The OEM text runs on into the following header fields up to the first NUL; it is
         * bounded by the table so that a table without a NUL is not read past its end. */
        oemTextLength = header->length > ACPI_HEADER_OEM_ID_OFFSET
                            ? (int)(header->length - ACPI_HEADER_OEM_ID_OFFSET)
                            : 0;
        PELMIX_LOG("%s: table: %.*s, lenght %d", __func__, oemTextLength, header->oemId,
                   (int)header->length);
        /* The reader bounds its copy by this header length. */
        acpiTableReaders[i].read(table, header->length);
    }
}

void readPmTimer(const void *table, u32 length)
{
    u8 fadt[FADT_COPY_SIZE];
    u32 port;

    pelmix_memset(fadt, 0, sizeof(fadt));
    /* The zeroed copy makes the fields beyond a short table read as 0: for a 60-byte FADT the port
       at offset 76 is 0, and nothing is recorded. */
    pelmix_memcpy(fadt, table, length < FADT_COPY_SIZE ? length : FADT_COPY_SIZE);
    port = readU32(fadt + FADT_PM_TMR_BLK_OFFSET);
    /* A zero port leaves any port found earlier in place. */
    if (port != 0) {
        ulPMTmrPort = port;
        pmTimer.port = port;
        pmTimer.frequency = PM_TIMER_FREQUENCY;
        PELMIX_LOG("PM Timer: Port = 0x%08X, Frequency: %u Hz", port, PM_TIMER_FREQUENCY);
    }
}

static void logHpetLayout(void)
{
    /* layout is never dereferenced; sizeof needs only its type. */
    const HpetRegisters *layout = NULL;

    PELMIX_LOG("HPET generalCapabilities size is %ld bytes", (long)sizeof(layout->generalCapabilities));
    PELMIX_LOG("HPET reserved1 size is %ld bytes", (long)sizeof(layout->reserved1));
    PELMIX_LOG("HPET generalConfiguration size is %ld bytes", (long)sizeof(layout->generalConfiguration));
    PELMIX_LOG("HPET reserved2 size is %ld bytes", (long)sizeof(layout->reserved2));
    PELMIX_LOG("HPET generalInterruptStatus size is %ld bytes", (long)sizeof(layout->generalInterruptStatus));
    PELMIX_LOG("HPET reserved3 size is %ld bytes", (long)sizeof(layout->reserved3));
    PELMIX_LOG("HPET counter size is %ld bytes", (long)sizeof(layout->counter));
    PELMIX_LOG("HPET reserved4 size is %ld bytes", (long)sizeof(layout->reserved4));
    PELMIX_LOG("HPET size is %ld bytes", (long)sizeof(HpetRegisters));
}

u32 readHpetTimer(const void *table, u32 length)
{
    u8 description[HPET_TABLE_COPY_SIZE];
    HpetRegisters *block;
    u64 base;
    u32 status;

    block = (HpetRegisters *)pelmix_kmalloc(HPET_BLOCK_SIZE);
    if (block == NULL)
        return PELMIX_NO_RESOURCES;
    pelmix_memset(description, 0, sizeof(description));
    pelmix_memcpy(description, table, length < HPET_TABLE_COPY_SIZE ? length : HPET_TABLE_COPY_SIZE);
    base = readU64(description + HPET_TABLE_BASE_ADDRESS_OFFSET);

    status = (u32)ReadMemorySpace(base, block, HPET_BLOCK_SIZE);
    /* Recorded only when the read succeeds, the counter is enabled and the period is nonzero,
       which also keeps the division from dividing by zero. A period of 100000000 fs gives 10^15 /
       10^8 = 10000000 Hz. */
    if (status == 0 && (block->generalConfiguration & HPET_CONFIGURATION_ENABLE)) {
        u32 period = (u32)(block->generalCapabilities >> HPET_CAPABILITIES_PERIOD_SHIFT);
        if (period != 0) {
            hpetTimer.base = base;
            hpetTimer.frequency = (u32)(HPET_FEMTOSECONDS_PER_SECOND / period);
            PELMIX_LOG("HPET Timer: Address = 0x%016llX, 10^9 Divider: %u, Frequency: %u Hz",
                       (unsigned long long)base, period, hpetTimer.frequency);
            logHpetLayout();
        }
    }
    pelmix_kfree(block);
    /* Returns the status of the memory read. A disabled counter or a zero period returns 0 with
       nothing recorded. */
    return status;
}

void readMcfgPci(const void *table, u32 length)
{
    const u8 *bytes = (const u8 *)table;
    u32 entryBytes;
    u32 i;

    /* A table no longer than its fixed part leaves the previous entries and count as they were. */
    if (length <= MCFG_ENTRIES_OFFSET)
        return;
    pelmix_memcpy(&mcfg.header, table, ACPI_HEADER_SIZE);
    /* Earlier entries are freed, so a rescan replaces them. */
    if (mcfg.entries != NULL)
        pelmix_kfree(mcfg.entries);
    mcfg.count = 0;
    entryBytes = length - MCFG_ENTRIES_OFFSET;
    mcfg.entries = (McfgAllocation *)pelmix_kmalloc(entryBytes);
    if (mcfg.entries == NULL)
        return;
    /* Each allocation takes 16 bytes, and leftover bytes are copied but not counted: a 104-byte
       table leaves 60 bytes and a count of 3. */
    mcfg.count = entryBytes / sizeof(McfgAllocation);
    pelmix_memcpy(mcfg.entries, bytes + MCFG_ENTRIES_OFFSET, entryBytes);

    PELMIX_LOG("Found %u PCI segment groups", mcfg.count);
    for (i = 0; i < mcfg.count; i++) {
        const McfgAllocation *entry = &mcfg.entries[i];
        PELMIX_LOG("Address = 0x%016llX, Segment = 0x%04X, StartBus = 0x%02X, EndBus = 0x%02X",
                   (unsigned long long)entry->baseAddress, entry->segmentGroup, entry->startBus,
                   entry->endBus);
    }
}

void scanAcpiEntryForTimer(u64 physical)
{
    AcpiTableHeader header;

    PELMIX_LOG("misc %d", 1064);
    if (ReadMemorySpace(physical, &header, ACPI_HEADER_SIZE) != 0)
        return;

    /* Each kind is read only until it has been found once, so later FACP, HPET or MCFG entries are
       ignored. */
    if (ulPMTmrPort == 0 && signatureIs(&header, "FACP")) {
        u8 fadt[FADT_COPY_SIZE];
        if (ReadMemorySpace(physical, fadt, FADT_COPY_SIZE) == 0)
            readPmTimer(fadt, FADT_COPY_SIZE);
    } else if (hpetTimer.base == 0 && signatureIs(&header, "HPET")) {
        u8 description[HPET_TABLE_COPY_SIZE];
        /* A zero base address is skipped, so readHpetTimer never reads the block at physical
           address 0. */
        if (ReadMemorySpace(physical, description, HPET_TABLE_COPY_SIZE) == 0 &&
            readU64(description + HPET_TABLE_BASE_ADDRESS_OFFSET) != 0)
            readHpetTimer(description, HPET_TABLE_COPY_SIZE);
    } else if (mcfg.count == 0 && signatureIs(&header, "MCFG")) {
        /* The whole MCFG is read again at the length its header gives. */
        void *table = pelmix_kmalloc(header.length);
        if (table == NULL)
            return;
        if (ReadMemorySpace(physical, table, header.length) == 0)
            readMcfgPci(table, header.length);
        pelmix_kfree(table);
    }
}

void getPortFromRsdt(const AcpiRootTable *root)
{
    /* RSDT entries are 4-byte physical addresses and XSDT entries 8-byte ones, both read without
       alignment. */
    const u8 *entries = (const u8 *)root->entries;
    u32 i;

    PELMIX_LOG("misc %d", 1096);
    for (i = 0; i < root->count; i++)
        scanAcpiEntryForTimer(readU32(entries + i * 4));
}

void getPortFromXsdt(const AcpiRootTable *root)
{
    const u8 *entries = (const u8 *)root->entries;
    u32 i;

    PELMIX_LOG("misc %d", 1108);
    for (i = 0; i < root->count; i++)
        scanAcpiEntryForTimer(readU64(entries + i * 8));
}

static void freeMcfgEntries(void)
{
    if (mcfg.entries != NULL)
        pelmix_kfree(mcfg.entries);
    /* Nulling the pointer keeps a later release or reset from freeing it again. */
    mcfg.entries = NULL;
    mcfg.count = 0;
}

void ReleaseResources(void)
{
    PELMIX_LOG("ReleaseResources");
    freeMcfgEntries();
}

void ResetMiscState(void)
{
    /* The entries are freed before the memset, which would otherwise lose the only pointer to
       them. */
    freeMcfgEntries();
    pelmix_memset(&mcfg, 0, sizeof(mcfg));
    ulPMTmrPort = 0;
    pelmix_memset(&pmTimer, 0, sizeof(pmTimer));
    pelmix_memset(&hpetTimer, 0, sizeof(hpetTimer));
    /* Clearing the flag makes the next GetPMTimerPort call scan and probe again. */
    pmTimerPortChecked = false;
}
