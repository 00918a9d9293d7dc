/* SMU mailboxes and power-management tables of AMD processors from family 17h on.
 *
 * Each node (die) carries a System Management Unit reached through the System Management
 * Network. This library finds the SMUs, names the processor generation (its codename),
 * knows the SMN addresses of each SMU's RSMU, MP1 and HSMP mailboxes, exchanges messages
 * with them and locates, sizes, refreshes and copies out the power-management tables.
 *
 * One source (amd-mailbox.c) is built twice: into pelmix-core, where it reaches the
 * hardware through the core's PCI/SMN services and maps the tables, and into the program,
 * where it goes through IKernelMode (see amd-mailbox-kernel.h) and keeps process buffers in
 * place of mappings. Usable from C and C++. */
#ifndef ARDENTIS_SMU_AMD_MAILBOX_H
#define ARDENTIS_SMU_AMD_MAILBOX_H

#include "../driver/pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Both builds may share one process (the simulated machine runs the driver core inside
 * test programs), so the program's build carries its own link names. The source names are
 * the same in both; code built against pelmix-core (PELMIX_CORE_BUILD) names the core's. */
#ifdef PELMIX_CORE_BUILD
#define AMD_MAILBOX_LINK_NAME(name)
#else
#define AMD_MAILBOX_LINK_NAME(name) __asm__("ardentis_" #name)
#endif

/* ---- Interface ---------------------------------------------------------------------- */

/* Processor generation; getCodenameString gives its display name. */
typedef u32 SmuCodename;

#define AMD_SMU_COUNT 8u          /* records in smus */
#define SMU_MAILBOX_ARG_COUNT 6u  /* argument registers of every mailbox */
#define SMU_MAX_PM_TABLE_BYTES 0x10000u /* the largest table request 0x1E can carry */

/* Discovers every SMU of the machine and prepares its tables. Status of pelmix_status.h
 * (0 success, 0xC00000BB not an AMD/Hygon processor of family 17h or later or an unknown
 * generation) or the SMU's own response code. */
u32 InitializeAmdSmuMailboxes(void) AMD_MAILBOX_LINK_NAME(InitializeAmdSmuMailboxes);

/* Releases the table mappings (process buffers in the program). Returns 0. */
u32 CleanupAmdSmuMailboxes(void) AMD_MAILBOX_LINK_NAME(CleanupAmdSmuMailboxes);

struct AmdSmu;

/* Fills one record: codename of signature/pkgType, pciBus and the mailbox addresses.
 * 0 when the RSMU mailbox is known (isValid then 1), else 0xC00000BB. */
u32 InitializeAmdSmuMailbox(u32 signature, u32 pkgType, u32 pciBus, struct AmdSmu *smu)
    AMD_MAILBOX_LINK_NAME(InitializeAmdSmuMailbox);

/* The first record of smus with isValid set and that pciBus, or null. */
struct AmdSmu *findValidSmuByPciBus(u32 pciBus) AMD_MAILBOX_LINK_NAME(findValidSmuByPciBus);

/* Polls the SMU on pciBus and copies table tableIndex (0 or 1) into buffer. *tableSize and
 * *tableVersion are set before the buffer is measured: a buffer smaller than the table
 * answers 0xC0000023 with both filled in and nothing copied. */
u32 AmdReadPmTable(u32 pciBus, u32 tableIndex, void *buffer, u32 bufferSize, u32 *tableSize,
                   u32 *tableVersion) AMD_MAILBOX_LINK_NAME(AmdReadPmTable);

/* One mailbox exchange (cmd/rsp/argsAddress are SMN addresses on pciBus): args (six u32)
 * go out and are replaced by the SMU's reply. 0 when the SMU answered 1 (done), its
 * response otherwise, 0x80000011 when it never answered. */
u32 AmdSendMailboxMessage(u32 msg, u32 *args, u32 argCount, u32 pciBus, u32 cmd, u32 rsp,
                          u32 argsAddress) AMD_MAILBOX_LINK_NAME(AmdSendMailboxMessage);

/* Generation of a CPUID leaf 1 signature (stepping ignored) and package type. */
SmuCodename getCodename(u32 signature, u32 pkgType) AMD_MAILBOX_LINK_NAME(getCodename);
/* Display name; "Unknown" for any value outside the table. */
const char *getCodenameString(SmuCodename codename) AMD_MAILBOX_LINK_NAME(getCodenameString);

struct MailboxData;
void initMailboxData(struct MailboxData *data, u32 msg, u32 firstArg)
    AMD_MAILBOX_LINK_NAME(initMailboxData);

/* ---- Data model --------------------------------------------------------------------- */

enum {
    SMU_CODENAME_UNKNOWN = 0,
    SMU_CODENAME_NAPLES = 1,
    SMU_CODENAME_WHITEHAVEN = 2,
    SMU_CODENAME_SUMMIT_RIDGE = 3,
    SMU_CODENAME_DALI = 4,
    SMU_CODENAME_FIREFLIGHT = 5,
    SMU_CODENAME_COLFAX = 6,
    SMU_CODENAME_PINNACLE_RIDGE = 7,
    SMU_CODENAME_RAVEN_RIDGE = 8,
    SMU_CODENAME_PICASSO = 9,
    SMU_CODENAME_ROME = 10,
    SMU_CODENAME_CASTLE_PEAK = 11,
    SMU_CODENAME_MATISSE = 12,
    SMU_CODENAME_RENOIR = 13,
    SMU_CODENAME_LUCIENNE = 14,
    SMU_CODENAME_CARDINAL = 15,
    SMU_CODENAME_ARIEL = 16,
    SMU_CODENAME_VAN_GOGH = 17,
    SMU_CODENAME_MERO = 18,
    SMU_CODENAME_MENDOCINO = 19,
    SMU_CODENAME_MILAN = 20,
    SMU_CODENAME_BADAMI = 21,
    SMU_CODENAME_CHAGALL = 22,
    SMU_CODENAME_VERMEER = 23,
    SMU_CODENAME_CEZANNE = 24,
    SMU_CODENAME_REMBRANDT = 25,
    SMU_CODENAME_GENOA = 26,
    SMU_CODENAME_STORM_PEAK = 27,
    SMU_CODENAME_BERGAMO = 28,
    SMU_CODENAME_RAPHAEL = 29,
    SMU_CODENAME_PHOENIX = 30,
    SMU_CODENAME_HAWK_POINT = 31,
    SMU_CODENAME_PHOENIX2 = 32,
    SMU_CODENAME_HAWK_POINT2 = 33,
    SMU_CODENAME_TURIN = 34,
    SMU_CODENAME_TURIN_DENSE = 35,
    SMU_CODENAME_STRIX_POINT = 36,
    SMU_CODENAME_GRANITE_RIDGE = 37,
    SMU_CODENAME_UNNAMED_B5 = 38,
    SMU_CODENAME_KRACKAN_POINT = 39,
    SMU_CODENAME_STRIX_HALO = 40,
};

/* SMN addresses of one mailbox: message-id register, response register and the first of
 * SMU_MAILBOX_ARG_COUNT consecutive argument registers (args + 4 * i). */
typedef struct SmuMailbox {
    u32 cmd;
    u32 rsp;
    u32 args;
} SmuMailbox;

typedef struct MailboxData {
    u32 msg;
    u32 args[SMU_MAILBOX_ARG_COUNT];
} MailboxData;

/* One power-management table. */
typedef struct SmuPmTable {
    u32 size;             /* bytes; 0 when absent or its version has no known size */
    u64 base;             /* physical address, as the SMU reports it */
    u32 pollMsgId;        /* message that makes the SMU write fresh values; 0 = none */
    u32 pollArg;          /* argument 0 of that message */
    u32 version;          /* as the SMU reports it, e.g. 0x380805 */
    void *logicalAddress; /* mapping (driver) or process buffer (program); null = none */
} SmuPmTable;

/* Mailbox interface index of MP1, logged as index + 9 ("v9" to "v13"). */
#define SMU_MP1_INTERFACE_LOG_BASE 9u

typedef struct AmdSmu {
    u32 isValid;         /* 1 once the RSMU mailbox of the codename is known */
    u32 pciBus;          /* root-complex bus of the node: the dword at 0x84 of its function 0 */
    u32 nodesPerPackage;
    u32 codename;        /* SmuCodename */
    SmuMailbox rsmu;
    u32 mp1Interface;    /* 0 to 4 */
    SmuMailbox mp1;
    SmuMailbox hsmp;
    SmuPmTable table1;
    SmuPmTable table2;
} AmdSmu;

/* The machine's SMUs, found ones from index 0 upward; zeroed at each initialisation. */
extern AmdSmu smus[AMD_SMU_COUNT] AMD_MAILBOX_LINK_NAME(smus);

#ifdef __cplusplus
}
#endif

#endif
