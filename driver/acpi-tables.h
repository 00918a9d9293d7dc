/* Layouts of the ACPI tables and register blocks the services read. */
#ifndef PELMIX_ACPI_TABLES_H
#define PELMIX_ACPI_TABLES_H

#include "pelmix_types.h"

/* The 36-byte header every ACPI system description table starts with. */
typedef struct AcpiTableHeader {
    char signature[4];
    u32 length;
    u8 revision;
    u8 checksum;
    char oemId[6];
    char oemTableId[8];
    u32 oemRevision;
    u32 creatorId;
    u32 creatorRevision;
} AcpiTableHeader;

#define ACPI_HEADER_SIZE 36u
#define ACPI_HEADER_LENGTH_OFFSET 4u
#define ACPI_HEADER_OEM_ID_OFFSET 10u

/* FADT ("FACP"): only the PM timer block is used. */
#define FADT_COPY_SIZE 244u
#define FADT_PM_TMR_BLK_OFFSET 76u

/* HPET description table: the address of the register block lives in its generic address
 * structure, whose 64-bit address field is at offset 44. */
#define HPET_TABLE_COPY_SIZE 56u
#define HPET_TABLE_BASE_ADDRESS_OFFSET 44u

/* MCFG: 36-byte header, 8 reserved bytes, then the configuration-space allocations. */
#define MCFG_ENTRIES_OFFSET 44u

typedef struct McfgAllocation {
    u64 baseAddress;
    u16 segmentGroup;
    u8 startBus;
    u8 endBus;
    u32 reserved;
} McfgAllocation;

/* The HPET register block, handled as a whole. */
typedef struct HpetRegisters {
    u64 generalCapabilities; /* upper 32 bits: counter period in femtoseconds */
    u64 reserved1;
    u64 generalConfiguration;
    u64 reserved2;
    u64 generalInterruptStatus;
    u8 reserved3[200];
    u64 counter;
    u8 reserved4[776];
} HpetRegisters;

#define HPET_BLOCK_SIZE 1024u
#define HPET_CAPABILITIES_PERIOD_SHIFT 32
#define HPET_CONFIGURATION_ENABLE 1ull
#define HPET_FEMTOSECONDS_PER_SECOND 1000000000000000ull

#endif
