/* SMU discovery by codename, mailbox addresses and protocol, power-management table sizes,
 * polling and copies. Kernel-compatible C11 (no C library, no floating point); the hardware
 * is reached through the host of amd-mailbox-host.h. */
#include "amd-mailbox-host.h"

#include "../driver/pelmix_status.h"

/* One record per node found by InitializeAmdSmuMailboxes, packed from index 0 in discovery order.
   Records past the last node found stay zeroed with isValid 0, and that is how
   findValidSmuByPciBus and the PM-table setup loop skip them. */
AmdSmu smus[AMD_SMU_COUNT];

/* ---- Processor identification ------------------------------------------------------- */

#define CPUID_LEAF_SIGNATURE 0x00000001u     /* eax: signature */
#define CPUID_LEAF_EXT_FEATURES 0x80000001u  /* ebx 31..28: package type */
/* The package type is EBX bits 31..28. An EBX of 0x20000000 gives (0x20000000 >> 28) & 0xF = 2,
   the value that codenameRules compares in pkgType. */
#define   EXT_FEATURES_EBX_PKG_TYPE_SHIFT 28
#define   EXT_FEATURES_EBX_PKG_TYPE_MASK 0xFu
#define CPUID_LEAF_NODE_ID 0x8000001Eu       /* ecx 10..8: nodes per processor - 1 */
/* The node count is ECX bits 10..8 plus one. An ECX of 0x100 gives ((0x100 >> 8) & 7) + 1 = 2,
   which is stored in every record filled. */
#define   NODE_ID_ECX_NODES_SHIFT 8
#define   NODE_ID_ECX_NODES_MASK 0x7u
#define CPUID_REG_EAX 0
#define CPUID_REG_EBX 1
#define CPUID_REG_ECX 2

/* Family 17h and later: signatures above family 0Fh with extended family 8. */
#define SMU_LAST_SIGNATURE_WITHOUT_SMU 0x800EFFu
/* Only the low four bits are cleared before the lookup, so 0x800F11 and 0x800F10 both look up the
   0x800F10 rows. That is why codenameRules lists signatures with those bits zero. */
#define SIGNATURE_STEPPING_MASK 0xFu

/* Node n's data-fabric function 0 is bus 0, device 0x18 + n; its dword at 0x84 names the
 * node's root-complex bus. All ones: no such node. */
#define NODE_FIRST_DEVICE 0x18u
/* The bus number read here becomes the record's pciBus, and every mailbox exchange and table read
   for that node is keyed by it. */
#define NODE_ROOT_BUS_REGISTER 0x84u
#define NODE_ABSENT 0xFFFFFFFFu

/* The SMU's answer that a prerequisite of the message is not met (yet). */
#define SMU_RESPONSE_PREREQUISITE 0xFDu
/* The number of extra polls after a first 0xFD answer, each one after smuHostRetryPause; that
   makes six polls in all. */
#define SMU_POLL_RETRIES 5

/* Wildcards for a rule's pkgType or version. Because the first match wins, a row using one must
   come after the specific rows of its signature or codenames. */
#define ANY_PKG_TYPE 0xFFFFFFFFu
#define ANY_VERSION 0xFFFFFFFFu

/* A set of codenames as a bit mask. */
#define CN(codename) ((u64)1 << (codename))

/* Indexed by SmuCodename value. getCodenameString maps any value at or past the end to the
   SMU_CODENAME_UNKNOWN entry. */
static const char *const codenameNames[] = {
    "Unknown",        "Naples",      "Whitehaven",  "Summit Ridge",
    "Dali",           "FireFlish (Subor Z+)",       "Colfax",
    "Pinnacle Ridge", "Raven Ridge", "Picasso",     "Rome",
    "Castle Peak",    "Matisse",     "Renoir",      "Lucienne",
    "Cardinal",       "Ariel",       "Van Gogh",    "Mero",
    "Mendocino",      "Milan",       "Badami",      "Chagall",
    "Vermeer",        "Cezanne",     "Rembrandt",   "Genoa",
    "Storm Peak",     "Bergamo",     "Raphael",     "Phoenix",
    "Hawk Point (Phoenix?)",         "Phoenix2",    "Hawk Point 2",
    "Turin",          "Turin-Dense", "Strix Point", "Granite Ridge",
    "Unknown",        "Krackan Point",              "Strix Halo",
};
#define CODENAME_COUNT (sizeof(codenameNames) / sizeof(codenameNames[0]))

/* Signature (stepping 0) and package type to codename; the first matching row counts. */
static const struct CodenameRule {
    u32 signature;
    /* Compared only when it is not ANY_PKG_TYPE. For 0x800F00, a pkgType of 4 hits the second row,
       while 5 falls through to the ANY_PKG_TYPE row and gives SMU_CODENAME_UNKNOWN. */
    u32 pkgType;
    SmuCodename codename;
} codenameRules[] = {
    { 0x800F00, 2, SMU_CODENAME_SUMMIT_RIDGE },
    { 0x800F00, 4, SMU_CODENAME_NAPLES },
    { 0x800F00, 7, SMU_CODENAME_WHITEHAVEN },
    { 0x800F00, ANY_PKG_TYPE, SMU_CODENAME_UNKNOWN },
    { 0x800F10, 2, SMU_CODENAME_SUMMIT_RIDGE },
    { 0x800F10, 4, SMU_CODENAME_NAPLES },
    { 0x800F10, 7, SMU_CODENAME_WHITEHAVEN },
    { 0x800F10, ANY_PKG_TYPE, SMU_CODENAME_UNKNOWN },
    { 0x800F80, 2, SMU_CODENAME_PINNACLE_RIDGE },
    { 0x800F80, 4, SMU_CODENAME_COLFAX },
    { 0x800F80, 7, SMU_CODENAME_COLFAX },
    { 0x800F80, ANY_PKG_TYPE, SMU_CODENAME_UNKNOWN },
    { 0x810F10, ANY_PKG_TYPE, SMU_CODENAME_RAVEN_RIDGE },
    { 0x810F80, 2, SMU_CODENAME_RAVEN_RIDGE },
    { 0x810F80, ANY_PKG_TYPE, SMU_CODENAME_PICASSO },
    { 0x820F00, ANY_PKG_TYPE, SMU_CODENAME_DALI },
    { 0x830F00, 7, SMU_CODENAME_CASTLE_PEAK },
    { 0x830F00, ANY_PKG_TYPE, SMU_CODENAME_ROME },
    { 0x830F10, 7, SMU_CODENAME_CASTLE_PEAK },
    { 0x830F10, ANY_PKG_TYPE, SMU_CODENAME_ROME },
    { 0x840F70, ANY_PKG_TYPE, SMU_CODENAME_CARDINAL },
    { 0x850F00, ANY_PKG_TYPE, SMU_CODENAME_FIREFLIGHT },
    { 0x860F00, ANY_PKG_TYPE, SMU_CODENAME_RENOIR },
    { 0x860F80, ANY_PKG_TYPE, SMU_CODENAME_LUCIENNE },
    { 0x870F00, ANY_PKG_TYPE, SMU_CODENAME_MATISSE },
    { 0x870F10, ANY_PKG_TYPE, SMU_CODENAME_MATISSE },
    { 0x880F70, ANY_PKG_TYPE, SMU_CODENAME_ARIEL },
    { 0x890F00, ANY_PKG_TYPE, SMU_CODENAME_VAN_GOGH },
    { 0x890F10, ANY_PKG_TYPE, SMU_CODENAME_VAN_GOGH },
    { 0x890F80, ANY_PKG_TYPE, SMU_CODENAME_MERO },
    { 0x8A0F00, ANY_PKG_TYPE, SMU_CODENAME_MENDOCINO },
    { 0xA00F10, ANY_PKG_TYPE, SMU_CODENAME_MILAN },
    { 0xA00F80, ANY_PKG_TYPE, SMU_CODENAME_CHAGALL },
    { 0xA10F00, ANY_PKG_TYPE, SMU_CODENAME_GENOA },
    { 0xA10F10, ANY_PKG_TYPE, SMU_CODENAME_GENOA },
    { 0xA10F80, ANY_PKG_TYPE, SMU_CODENAME_STORM_PEAK },
    { 0xA20F00, ANY_PKG_TYPE, SMU_CODENAME_VERMEER },
    { 0xA20F10, ANY_PKG_TYPE, SMU_CODENAME_VERMEER },
    { 0xA30F00, ANY_PKG_TYPE, SMU_CODENAME_BADAMI },
    { 0xA40F00, ANY_PKG_TYPE, SMU_CODENAME_REMBRANDT },
    { 0xA40F40, ANY_PKG_TYPE, SMU_CODENAME_REMBRANDT },
    { 0xA50F00, ANY_PKG_TYPE, SMU_CODENAME_CEZANNE },
    { 0xA60F00, ANY_PKG_TYPE, SMU_CODENAME_RAPHAEL },
    { 0xA60F10, ANY_PKG_TYPE, SMU_CODENAME_RAPHAEL },
    { 0xA70F00, ANY_PKG_TYPE, SMU_CODENAME_PHOENIX },
    { 0xA70F40, ANY_PKG_TYPE, SMU_CODENAME_PHOENIX },
    { 0xA70F50, 0, SMU_CODENAME_PHOENIX },
    { 0xA70F50, ANY_PKG_TYPE, SMU_CODENAME_HAWK_POINT },
    { 0xA70F80, ANY_PKG_TYPE, SMU_CODENAME_PHOENIX2 },
    { 0xA70FC0, ANY_PKG_TYPE, SMU_CODENAME_HAWK_POINT2 },
    { 0xAA0F00, ANY_PKG_TYPE, SMU_CODENAME_BERGAMO },
    { 0xB00F00, ANY_PKG_TYPE, SMU_CODENAME_TURIN },
    { 0xB10F00, ANY_PKG_TYPE, SMU_CODENAME_TURIN_DENSE },
    { 0xB20F00, ANY_PKG_TYPE, SMU_CODENAME_STRIX_POINT },
    { 0xB20F40, ANY_PKG_TYPE, SMU_CODENAME_STRIX_POINT },
    { 0xB30F00, ANY_PKG_TYPE, SMU_CODENAME_STRIX_POINT },
    { 0xB30F80, ANY_PKG_TYPE, SMU_CODENAME_STRIX_POINT },
    { 0xB40F00, ANY_PKG_TYPE, SMU_CODENAME_GRANITE_RIDGE },
    { 0xB40F40, ANY_PKG_TYPE, SMU_CODENAME_GRANITE_RIDGE },
    { 0xB50F00, ANY_PKG_TYPE, SMU_CODENAME_UNNAMED_B5 },
    { 0xB50F40, ANY_PKG_TYPE, SMU_CODENAME_UNNAMED_B5 },
    { 0xB60F00, ANY_PKG_TYPE, SMU_CODENAME_KRACKAN_POINT },
    { 0xB60F40, ANY_PKG_TYPE, SMU_CODENAME_KRACKAN_POINT },
    { 0xB70F00, ANY_PKG_TYPE, SMU_CODENAME_STRIX_HALO },
};

/* ---- Mailbox addresses -------------------------------------------------------------- */

/* A mailbox with cmd 0 is absent. */
static const SmuMailbox rsmuZen = { 0x3B1051C, 0x3B10568, 0x3B10590 };
static const SmuMailbox rsmuApu = { 0x3B10A20, 0x3B10A80, 0x3B10A88 };
static const SmuMailbox rsmuZen2 = { 0x3B10524, 0x3B10570, 0x3B10A40 };
static const SmuMailbox mp1Zen = { 0x3B10528, 0x3B10564, 0x3B10598 };
static const SmuMailbox mp1Apu = { 0x3B10528, 0x3B10564, 0x3B10998 };
static const SmuMailbox mp1Rembrandt = { 0x3B10528, 0x3B10578, 0x3B10998 };
static const SmuMailbox mp1Zen2 = { 0x3B10530, 0x3B1057C, 0x3B109C4 };
static const SmuMailbox hsmpApu = { 0x3B10A08, 0x3B10A68, 0x3B10A48 };
static const SmuMailbox hsmpZen2 = { 0x3B10534, 0x3B10980, 0x3B109E0 };
/* Used as the hsmp of layouts that have none. amdInitHsmp sees its cmd of 0 and reports HSMP as
   not supported. */
static const SmuMailbox noMailbox = { 0, 0, 0 };

/* The mailbox set by codename. mailboxLayoutOf takes the first row whose mask holds the codename,
   and a codename in no row gets no mailbox at all, so InitializeAmdSmuMailbox fails for it. */
static const struct MailboxLayout {
    u64 codenames;
    const SmuMailbox *rsmu;
    const SmuMailbox *mp1;
    /* Copied into the record as is; only the trace adds SMU_MP1_INTERFACE_LOG_BASE to it. */
    u32 mp1Interface;
    const SmuMailbox *hsmp;
} mailboxLayouts[] = {
    { CN(1) | CN(2) | CN(3) | CN(6) | CN(7), &rsmuZen, &mp1Zen, 0, &noMailbox },
    { CN(4) | CN(8), &rsmuApu, &mp1Apu, 1, &hsmpApu },
    { CN(5) | CN(9), &rsmuApu, &mp1Apu, 1, &noMailbox },
    { CN(13) | CN(14) | CN(24), &rsmuApu, &mp1Apu, 3, &noMailbox },
    { CN(25) | CN(30) | CN(31) | CN(32) | CN(33) | CN(36), &rsmuApu, &mp1Rembrandt, 4, &noMailbox },
    { CN(10) | CN(11) | CN(12) | CN(17) | CN(18) | CN(19) | CN(20) | CN(22) | CN(23) | CN(26) |
          CN(27) | CN(29) | CN(37),
      &rsmuZen2, &mp1Zen2, 2, &hsmpZen2 },
};

/* ---- Power-management tables -------------------------------------------------------- */

enum TableBaseKind {
    TABLE_NONE,      /* the table is not located */
    TABLE_BASE_ONE,  /* one message answers the 64-bit base in args[1]:args[0] */
    TABLE_BASE_TWO,  /* two messages answer the high and the low half in args[0] */
};

/* Says how smuGetPmTableInfo finds one table's physical base and which message refreshes the
   table; locateTable reads it. */
typedef struct TableLocation {
    enum TableBaseKind kind;
    u32 msgHigh; /* the only message of TABLE_BASE_ONE */
    /* TABLE_BASE_TWO only. This message is sent second, with argLow as its first argument, and
       answers the low half. */
    u32 msgLow;
    u32 argLow;
    /* The message and first argument that smuPollPmTables sends to have the SMU refresh this
       table. A pollMsgId of 0 means the table is never polled. */
    u32 pollMsgId;
    u32 pollArg;
} TableLocation;

#define NO_VERSION_MESSAGE 0u

/* The per-codename table layout and the message that answers the table version. The first row
   holding the codename is used; a codename in no row makes smuGetPmTableInfo fail with
   PELMIX_NOT_SUPPORTED. */
static const struct TableInfoRule {
    u64 codenames;
    TableLocation table1;
    TableLocation table2;
    /* Its answer in args[0] becomes table1's version, and also table2's when table2 was located. */
    u32 versionMsg;
} tableInfoRules[] = {
    { CN(13) | CN(14) | CN(17) | CN(19) | CN(24) | CN(25) | CN(30) | CN(31) | CN(32) | CN(33) | CN(36),
      { TABLE_BASE_ONE, 0x66, 0, 0, 0x65, 0 }, { TABLE_NONE, 0, 0, 0, 0, 0 }, 0x06 },
    { CN(26) | CN(27) | CN(29) | CN(37),
      { TABLE_BASE_ONE, 0x04, 0, 0, 0x03, 0 }, { TABLE_NONE, 0, 0, 0, 0, 0 }, 0x05 },
    { CN(10) | CN(11) | CN(12) | CN(20) | CN(22) | CN(23),
      { TABLE_BASE_ONE, 0x06, 0, 0, 0x05, 0 }, { TABLE_NONE, 0, 0, 0, 0, 0 }, 0x08 },
    { CN(7), { TABLE_BASE_TWO, 0x0B, 0x0C, 0, 0x0A, 0 }, { TABLE_NONE, 0, 0, 0, 0, 0 },
      NO_VERSION_MESSAGE },
    { CN(4) | CN(5) | CN(8) | CN(9),
      { TABLE_BASE_TWO, 0x0A, 0x0B, 3, 0x3D, 3 }, { TABLE_BASE_TWO, 0x0A, 0x0B, 5, 0x3D, 5 }, 0x0C },
    { CN(6), { TABLE_NONE, 0, 0, 0, 0, 0 }, { TABLE_NONE, 0, 0, 0, 0, 0 }, NO_VERSION_MESSAGE },
};

/* Table sizes in bytes by codename and table version; the first matching row counts. */
static const struct TableSizeRule {
    u64 codenames;
    /* Matched against table1.version, which is the answer to the TableInfoRule's versionMsg. */
    u32 version;
    u32 size1;
    /* Nonzero only in the ANY_VERSION row for codenames 8 and 9; every other row leaves table2
       without a size. */
    u32 size2;
} tableSizeRules[] = {
    { CN(5), 0x1E0001, 1552, 0 },
    { CN(6), 0x190001, 640, 0 },
    { CN(6), 0x190101, 1116, 0 },
    { CN(6), 0x190201, 2068, 0 },
    { CN(7), ANY_VERSION, 652, 0 },
    { CN(8) | CN(9), 0x1E0001, 1384, 0 },
    { CN(8) | CN(9), 0x1E0002, 1408, 0 },
    { CN(8) | CN(9), 0x1E0003, 1400, 0 },
    { CN(8) | CN(9), ANY_VERSION, 1544, 164 },
    { CN(10) | CN(11), 0x240003, 6316, 0 },
    { CN(10) | CN(11), 0x240503, 3452, 0 },
    { CN(10) | CN(11), 0x240603, 2736, 0 },
    { CN(10) | CN(11), 0x240703, 2020, 0 },
    { CN(10) | CN(11), 0x240803, 2020, 0 },
    { CN(10) | CN(11), 0x240903, 1304, 0 },
    { CN(12), 0x240802, 2016, 0 },
    { CN(12), 0x240803, 2020, 0 },
    { CN(12), 0x240902, 1300, 0 },
    { CN(12), 0x240903, 1304, 0 },
    { CN(13) | CN(14), 0x370000, 1940, 0 },
    { CN(13) | CN(14), 0x370001, 2180, 0 },
    { CN(13) | CN(14), 0x370002, 2188, 0 },
    { CN(13) | CN(14), 0x370003, 2220, 0 },
    { CN(13) | CN(14), 0x370004, 2220, 0 },
    { CN(13) | CN(14), 0x370005, 2248, 0 },
    { CN(17), 0x3F0000, 1964, 0 },
    { CN(20), 0x2D0008, 6832, 0 },
    { CN(22), 0x380005, 7088, 0 },
    { CN(22), 0x380505, 3888, 0 },
    { CN(22), 0x380605, 3088, 0 },
    { CN(22), 0x380705, 2288, 0 },
    { CN(22), 0x380805, 2288, 0 },
    { CN(22), 0x380905, 1488, 0 },
    { CN(23), 0x2D0803, 2196, 0 },
    { CN(23), 0x2D0903, 1428, 0 },
    { CN(23), 0x380804, 2212, 0 },
    { CN(23), 0x380805, 2288, 0 },
    { CN(23), 0x380904, 1444, 0 },
    { CN(23), 0x380905, 1488, 0 },
    { CN(24), 0x400001, 2320, 0 },
    { CN(24), 0x400002, 2344, 0 },
    { CN(24), 0x400003, 2380, 0 },
    { CN(24), 0x400004, 2372, 0 },
    { CN(24), 0x400005, 2372, 0 },
    { CN(25), 0x450004, 2724, 0 },
    { CN(25), 0x450005, 2736, 0 },
    { CN(26), 0x470004, 7752, 0 },
    { CN(26), 0x470104, 6688, 0 },
    { CN(26), 0x470204, 5460, 0 },
    { CN(26), 0x470304, 3496, 0 },
    { CN(26), 0x470404, 2432, 0 },
    { CN(27), 0x5C0002, 7740, 0 },
    { CN(27), 0x5C0003, 7752, 0 },
    { CN(27), 0x5C0102, 6676, 0 },
    { CN(27), 0x5C0103, 6688, 0 },
    { CN(27), 0x5C0202, 5612, 0 },
    { CN(27), 0x5C0203, 5624, 0 },
    { CN(27), 0x5C0302, 3484, 0 },
    { CN(27), 0x5C0303, 3496, 0 },
    { CN(27), 0x5C0402, 2420, 0 },
    { CN(27), 0x5C0403, 2432, 0 },
    { CN(29), 0x540000, 2088, 0 },
    { CN(29), 0x540001, 2092, 0 },
    { CN(29), 0x540002, 2172, 0 },
    { CN(29), 0x540003, 2204, 0 },
    { CN(29), 0x540004, 2236, 0 },
    { CN(29), 0x540005, 2248, 0 },
    { CN(29), 0x540100, 1560, 0 },
    { CN(29), 0x540101, 1564, 0 },
    { CN(29), 0x540102, 1644, 0 },
    { CN(29), 0x540103, 1676, 0 },
    { CN(29), 0x540104, 1704, 0 },
    { CN(29), 0x540105, 1716, 0 },
    { CN(29), 0x540108, 1724, 0 },
    { CN(29), 0x540208, 2256, 0 },
    { CN(30) | CN(31), 0x4C0003, 2840, 0 },
    { CN(30) | CN(31), 0x4C0004, 2844, 0 },
    { CN(30) | CN(31), 0x4C0005, 2808, 0 },
    { CN(30) | CN(31), 0x4C0006, 2812, 0 },
    { CN(30) | CN(31), 0x4C0007, 2816, 0 },
    { CN(30) | CN(31), 0x4C0008, 2800, 0 },
    { CN(30) | CN(31), 0x4C0009, 2816, 0 },
    { CN(36), 0x5D0008, 3412, 0 },
    { CN(37), 0x620105, 1828, 0 },
    { CN(37), 0x620205, 2452, 0 },
};

#define COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

static bool inCodenames(u64 codenames, SmuCodename codename)
{
    /* Shifting 1 by 64 or more is undefined in C, so codenames past 63 count as being in no set. */
    return codename < 64 && (codenames & CN(codename)) != 0;
}

/* ---- Codename ----------------------------------------------------------------------- */

SmuCodename getCodename(u32 signature, u32 pkgType)
{
    u32 i;

    SMU_TRACE("%s - 0x%08X", "getCodename", signature);
    /* With the stepping gone, 0xA70F52 looks up 0xA70F50. A pkgType of 0 then gives
       SMU_CODENAME_PHOENIX from the earlier row, and any other pkgType gives the HAWK_POINT row. */
    signature &= ~SIGNATURE_STEPPING_MASK;
    for (i = 0; i < COUNT_OF(codenameRules); i++) {
        const struct CodenameRule *rule = &codenameRules[i];
        if (rule->signature == signature && (rule->pkgType == ANY_PKG_TYPE || rule->pkgType == pkgType))
            return rule->codename;
    }
    /* Reached only for a signature with no row. A listed signature whose pkgType rows all miss
       falls to its own ANY_PKG_TYPE row instead. */
    return SMU_CODENAME_UNKNOWN;
}

const char *getCodenameString(SmuCodename codename)
{
    return codename < CODENAME_COUNT ? codenameNames[codename] : codenameNames[SMU_CODENAME_UNKNOWN];
}

/* ---- Mailbox exchange --------------------------------------------------------------- */

void initMailboxData(MailboxData *data, u32 msg, u32 firstArg)
{
    u32 i;

    data->msg = msg;
    data->args[0] = firstArg;
    /* sendRsmu passes all SMU_MAILBOX_ARG_COUNT arguments, so the ones after the first are zeroed
       here rather than sent with whatever the stack held. */
    for (i = 1; i < SMU_MAILBOX_ARG_COUNT; i++)
        data->args[i] = 0;
}

#ifdef PELMIX_CORE_BUILD

/* Response register values: 0 is written before each message and means no answer yet, and 1 is
   success. Any other nonzero answer is handed back as the status. */
#define SMU_RESPONSE_BUSY 0u
#define SMU_RESPONSE_DONE 1u
/* At most 0x2000 reads of the response register per wait, with no pause between them, before
   PELMIX_TIMEOUT. */
#define SMU_RESPONSE_POLLS 0x2000u
/* Results above this (as signed values) end an exchange before its message is written. */
#define SMU_HIGHEST_RESPONSE 0xFF

/* Waits for the response register to leave 0, then, when readArgs is set, copies argCount argument
   registers back into args. Reads of 0, 0, 1 give PELMIX_SUCCESS after the third read, and a first
   nonzero read of 0xFD returns 0xFD. A register-access failure ends the wait at once with its
   status. */
static u32 readAmdMailbox(u32 *args, u32 argCount, u32 pciBus, u32 rsp, u32 argsAddress, bool readArgs)
{
    /* A u16 is enough because SMU_RESPONSE_POLLS is 0x2000. */
    u16 poll;

    for (poll = 0; poll < SMU_RESPONSE_POLLS; poll++) {
        u32 response = SMU_RESPONSE_BUSY;
        u32 status = smuHostReadSmn(pciBus, rsp, &response);
        u32 i;

        if (status != PELMIX_SUCCESS)
            return status;
        if (response == SMU_RESPONSE_BUSY)
            continue;
        /* Arguments are read back for any nonzero answer, success or SMU code, so the caller sees
           what the SMU left in them either way. */
        for (i = 0; readArgs && i < argCount; i++) {
            status = smuHostReadSmn(pciBus, argsAddress + 4 * i, &args[i]);
            if (status != PELMIX_SUCCESS)
                return status;
        }
        return response == SMU_RESPONSE_DONE ? PELMIX_SUCCESS : response;
    }
    return PELMIX_TIMEOUT;
}

/* Clears the response register first, so the following readAmdMailbox cannot take the previous
   exchange's answer for this one's. The message register goes last, after its arguments. */
static u32 writeAmdMailbox(u32 msg, const u32 *args, u32 argCount, u32 pciBus, u32 cmd, u32 rsp,
                           u32 argsAddress)
{
    u32 status = smuHostWriteSmn(pciBus, rsp, SMU_RESPONSE_BUSY);
    u32 i;

    if (status != PELMIX_SUCCESS)
        return status;
    /* A lost argument shows in the SMU's answer; the message is written regardless. */
    for (i = 0; i < argCount; i++)
        smuHostWriteSmn(pciBus, argsAddress + 4 * i, args[i]);
    return smuHostWriteSmn(pciBus, cmd, msg);
}

/* Runs in three steps: wait for any earlier exchange without touching args, write the new message,
   then wait for its answer and read args back. The result is PELMIX_SUCCESS, an SMU response code,
   PELMIX_TIMEOUT or a register-access status. */
u32 AmdSendMailboxMessage(u32 msg, u32 *args, u32 argCount, u32 pciBus, u32 cmd, u32 rsp, u32 argsAddress)
{
    /* An earlier exchange still pending, or answered with an SMU code, does not stop this one;
     * a failed register access does. */
    u32 status = readAmdMailbox(args, argCount, pciBus, rsp, argsAddress, false);

    if ((s32)status > SMU_HIGHEST_RESPONSE)
        return status;
    status = writeAmdMailbox(msg, args, argCount, pciBus, cmd, rsp, argsAddress);
    if (status != PELMIX_SUCCESS)
        return status;
    return readAmdMailbox(args, argCount, pciBus, rsp, argsAddress, true);
}

#else

/* Copies at most SMU_MAILBOX_ARG_COUNT caller arguments into a zeroed array, lets the host do the
   whole exchange, and copies the same count back. A call with argCount 2 therefore sends args[0],
   args[1] and four zeros, and changes only args[0] and args[1]. */
u32 AmdSendMailboxMessage(u32 msg, u32 *args, u32 argCount, u32 pciBus, u32 cmd, u32 rsp, u32 argsAddress)
{
    /* The kernel access interface always exchanges all six argument registers. */
    u32 all[SMU_MAILBOX_ARG_COUNT] = { 0 };
    u32 count = argCount < SMU_MAILBOX_ARG_COUNT ? argCount : SMU_MAILBOX_ARG_COUNT;
    u32 status;
    u32 i;

    for (i = 0; i < count; i++)
        all[i] = args[i];
    status = smuHostSendMessage(msg, all, pciBus, cmd, rsp, argsAddress);
    for (i = 0; i < count; i++)
        args[i] = all[i];
    return status;
}

#endif

/* A PM-table step's message through the RSMU mailbox, with six arguments. */
static u32 sendRsmu(const AmdSmu *smu, MailboxData *data)
{
    return AmdSendMailboxMessage(data->msg, data->args, SMU_MAILBOX_ARG_COUNT, smu->pciBus, smu->rsmu.cmd,
                                 smu->rsmu.rsp, smu->rsmu.args);
}

/* ---- Mailbox addresses -------------------------------------------------------------- */

static const struct MailboxLayout *mailboxLayoutOf(SmuCodename codename)
{
    u32 i;

    for (i = 0; i < COUNT_OF(mailboxLayouts); i++)
        if (inCodenames(mailboxLayouts[i].codenames, codename))
            return &mailboxLayouts[i];
    return NULL;
}

/* Its result alone decides whether InitializeAmdSmuMailbox marks the record valid. */
static u32 amdInitRsmu(AmdSmu *smu)
{
    const struct MailboxLayout *layout = mailboxLayoutOf(smu->codename);

    if (!layout) {
        SMU_TRACE("RSMU Mailbox not supported on '%s'", getCodenameString(smu->codename));
        return PELMIX_NOT_SUPPORTED;
    }
    smu->rsmu = *layout->rsmu;
    SMU_TRACE("RSMU Mailbox offsets: cmd - 0x%08X, rsp - 0x%08X, args - 0x%08X", smu->rsmu.cmd, smu->rsmu.rsp,
              smu->rsmu.args);
    return PELMIX_SUCCESS;
}

static u32 amdInitHsmp(AmdSmu *smu)
{
    const struct MailboxLayout *layout = mailboxLayoutOf(smu->codename);

    /* A cmd of 0 means this codename's layout has no HSMP; in that case the record's hsmp is not
       written. */
    if (!layout || layout->hsmp->cmd == 0) {
        SMU_TRACE("HSMP Mailbox not supported on '%s'", getCodenameString(smu->codename));
        return PELMIX_NOT_SUPPORTED;
    }
    smu->hsmp = *layout->hsmp;
    SMU_TRACE("HSMP Mailbox offsets: cmd - 0x%08X, rsp - 0x%08X, args - 0x%08X", smu->hsmp.cmd, smu->hsmp.rsp,
              smu->hsmp.args);
    return PELMIX_SUCCESS;
}

static u32 amdInitMp1(AmdSmu *smu)
{
    const struct MailboxLayout *layout = mailboxLayoutOf(smu->codename);

    if (!layout) {
        SMU_TRACE("MP1 Mailbox not supported on '%s'", getCodenameString(smu->codename));
        return PELMIX_NOT_SUPPORTED;
    }
    smu->mp1 = *layout->mp1;
    /* Kept in the record without the log base, which is added only when it is traced. */
    smu->mp1Interface = layout->mp1Interface;
    SMU_TRACE("MP1 Mailbox offsets: cmd - 0x%08X, rsp - 0x%08X, args - 0x%08X, interface v%d", smu->mp1.cmd,
              smu->mp1.rsp, smu->mp1.args, smu->mp1Interface + SMU_MP1_INTERFACE_LOG_BASE);
    return PELMIX_SUCCESS;
}

/* Fills one record for the node on pciBus. The MP1 and HSMP results are ignored. All three steps
   look up the same layout, so a codename without one also fails in amdInitRsmu, and the record
   stays invalid. */
u32 InitializeAmdSmuMailbox(u32 signature, u32 pkgType, u32 pciBus, AmdSmu *smu)
{
    SmuCodename codename = getCodename(signature, pkgType);
    u32 status;

    SMU_TRACE("%s - codename = %d - %s", __func__, codename, getCodenameString(codename));
    /* Returns before writing anything, so an unknown codename leaves the record as it was. */
    if (codename == SMU_CODENAME_UNKNOWN)
        return PELMIX_NOT_SUPPORTED;
    smu->isValid = 0;
    smu->pciBus = pciBus;
    smu->codename = codename;
    amdInitMp1(smu);
    amdInitHsmp(smu);
    status = amdInitRsmu(smu);
    if (status == PELMIX_SUCCESS)
        smu->isValid = 1;
    return status;
}

/* ---- Power-management tables -------------------------------------------------------- */

static u32 smuGetBaseAddress1(const AmdSmu *smu, SmuPmTable *table, u32 msg)
{
    MailboxData data;
    u32 status;

    SMU_TRACE("%s", __func__);
    initMailboxData(&data, msg, 0);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X - 0x%08X%08X", __func__, status, data.args[1], data.args[0]);
    if (status == PELMIX_SUCCESS)
        table->base = (u64)data.args[1] << 32 | data.args[0];
    return status;
}

/* Sends two messages: msgHigh answers the high half, then msgLow with argLow answers the low half.
   If the first fails, base is untouched; if the second fails, base holds only the high half. High
   0x1 and low 0x80000000 give 0x180000000. */
static u32 smuGetBaseAddress2(const AmdSmu *smu, SmuPmTable *table, u32 msgHigh, u32 msgLow, u32 argLow)
{
    MailboxData data;
    u32 status;

    SMU_TRACE("%s", __func__);
    initMailboxData(&data, msgHigh, 0);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X - 0x%08X", __func__, status, data.args[0]);
    if (status != PELMIX_SUCCESS)
        return status;
    table->base = data.args[0];
    initMailboxData(&data, msgLow, argLow);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X - 0x%08X", __func__, status, data.args[0]);
    if (status == PELMIX_SUCCESS)
        table->base = table->base << 32 | data.args[0];
    return status;
}

/* TABLE_NONE succeeds without touching the table, leaving its base at 0 so later steps treat it as
   absent. The poll message is stored only after the base has been found. */
static u32 locateTable(const AmdSmu *smu, SmuPmTable *table, const TableLocation *where)
{
    u32 status = PELMIX_SUCCESS;

    if (where->kind == TABLE_NONE)
        return PELMIX_SUCCESS;
    if (where->kind == TABLE_BASE_ONE)
        status = smuGetBaseAddress1(smu, table, where->msgHigh);
    else
        status = smuGetBaseAddress2(smu, table, where->msgHigh, where->msgLow, where->argLow);
    if (status != PELMIX_SUCCESS)
        return status;
    table->pollMsgId = where->pollMsgId;
    table->pollArg = where->pollArg;
    return PELMIX_SUCCESS;
}

/* Locates table1, then table2, then reads the version; any failure stops the remaining steps. When
   the rule has no version message, both versions keep their earlier values. */
static u32 smuGetPmTableInfo(AmdSmu *smu)
{
    const struct TableInfoRule *rule = NULL;
    MailboxData data;
    u32 status;
    u32 i;

    SMU_TRACE("%s - %s", __func__, getCodenameString(smu->codename));
    for (i = 0; i < COUNT_OF(tableInfoRules) && !rule; i++)
        if (inCodenames(tableInfoRules[i].codenames, smu->codename))
            rule = &tableInfoRules[i];
    if (!rule)
        return PELMIX_NOT_SUPPORTED;
    status = locateTable(smu, &smu->table1, &rule->table1);
    if (status != PELMIX_SUCCESS)
        return status;
    status = locateTable(smu, &smu->table2, &rule->table2);
    if (status != PELMIX_SUCCESS)
        return status;
    if (rule->versionMsg == NO_VERSION_MESSAGE)
        return PELMIX_SUCCESS;
    initMailboxData(&data, rule->versionMsg, 0);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X - 0x%08X", __func__, status, data.args[0]);
    if (status != PELMIX_SUCCESS)
        return status;
    smu->table1.version = data.args[0];
    if (smu->table2.base != 0)
        smu->table2.version = data.args[0];
    return PELMIX_SUCCESS;
}

static u32 smuGetPmTableSize(AmdSmu *smu)
{
    u32 i;

    /* Both sizes are cleared first, so a codename and version with no row end with size 0. */
    smu->table1.size = 0;
    smu->table2.size = 0;
    /* The first matching row wins. Codename 12 with version 0x240903 passes the 0x240802, 0x240803
       and 0x240902 rows and stops at 1304 bytes. Codenames 8 and 9 with an unlisted version reach
       the ANY_VERSION row and get 1544 and 164. */
    for (i = 0; i < COUNT_OF(tableSizeRules); i++) {
        const struct TableSizeRule *rule = &tableSizeRules[i];
        if (inCodenames(rule->codenames, smu->codename) &&
            (rule->version == ANY_VERSION || rule->version == smu->table1.version)) {
            smu->table1.size = rule->size1;
            smu->table2.size = rule->size2;
            break;
        }
    }
    SMU_TRACE("%s - tableVersion = 0x%06X, table1.size = %d, table2.size = %d", __func__, smu->table1.version,
              smu->table1.size, smu->table2.size);
    /* Success depends on table1 alone; table2's size may stay 0. */
    return smu->table1.size != 0 ? PELMIX_SUCCESS : PELMIX_UNKNOWN_TABLE_VERSION;
}

/* Asks the SMU to refresh the located tables. It runs during setup and again in AmdReadPmTable
   before each copy. Table1 must have a base, a size and a poll message. Table2 is polled only when
   it has all three; otherwise the call succeeds after table1. */
static u32 smuPollPmTables(const AmdSmu *smu)
{
    const SmuPmTable *table1 = &smu->table1;
    const SmuPmTable *table2 = &smu->table2;
    MailboxData data;
    u32 status;

    SMU_TRACE("%s - table1.base - 0x%016llX, table1.size - %d, table1.pollMsgId - 0x%02X", __func__,
              (unsigned long long)table1->base, table1->size, table1->pollMsgId);
    if (table1->base == 0 || table1->size == 0 || table1->pollMsgId == 0)
        return PELMIX_NOT_SUPPORTED;
    initMailboxData(&data, table1->pollMsgId, table1->pollArg);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X", __func__, status);
    if (status != PELMIX_SUCCESS)
        return status;
    if (table2->base == 0 || table2->size == 0 || table2->pollMsgId == 0)
        return PELMIX_SUCCESS;
    initMailboxData(&data, table2->pollMsgId, table2->pollArg);
    status = sendRsmu(smu, &data);
    SMU_TRACE("%s - status = 0x%X", __func__, status);
    /* The second table is written on a repeat of the message with the arguments it answered. */
    if (status == PELMIX_SUCCESS)
        status = sendRsmu(smu, &data);
    return status;
}

/* Gives each located table a host pointer from smuHostMapTable. If table1 already has a pointer,
   the call succeeds at once and leaves table2 untouched. releaseTable clears the pointers, so a
   later call maps again. */
static u32 mapPmTables(AmdSmu *smu)
{
    SmuPmTable *table1 = &smu->table1;
    SmuPmTable *table2 = &smu->table2;

    SMU_TRACE("%s - table1.base - 0x%016llX, table1.logicalAddress - 0x%p, table1.size - %d", __func__,
              (unsigned long long)table1->base, table1->logicalAddress, table1->size);
    if (table1->base == 0)
        return PELMIX_NOT_SUPPORTED;
    if (table1->logicalAddress)
        return PELMIX_SUCCESS;
    SMU_TRACE("%s - table1.size - %d", __func__, table1->size);
    table1->logicalAddress = smuHostMapTable(table1->base, table1->size);
    SMU_TRACE("%s - table1.logicalAddress - 0x%p", __func__, table1->logicalAddress);
    /* A failure here leaves table2 unmapped. A failure for table2 keeps table1's pointer, which
       releaseAllTables still hands back. */
    if (!table1->logicalAddress)
        return PELMIX_NO_RESOURCES;
    if (table2->base == 0)
        return PELMIX_SUCCESS;
    SMU_TRACE("%s - table2.base - 0x%016llX, table2.logicalAddress - 0x%p, table2.size - %d", __func__,
              (unsigned long long)table2->base, table2->logicalAddress, table2->size);
    table2->logicalAddress = smuHostMapTable(table2->base, table2->size);
    SMU_TRACE("%s - table2.logicalAddress - 0x%p", __func__, table2->logicalAddress);
    if (!table2->logicalAddress)
        return PELMIX_NO_RESOURCES;
    return PELMIX_SUCCESS;
}

/* Runs info, size, poll and map for each record in order, stopping at the first invalid one. A
   failing record does not stop the loop, and the returned status is that of the last record
   handled. With no records, the result is PELMIX_NOT_SUPPORTED. */
static u32 initializeAmdSmuMailboxPmTables(AmdSmu *records, u32 count)
{
    u32 status = PELMIX_NOT_SUPPORTED;
    u32 k;

    for (k = 0; k < count && records[k].isValid; k++) {
        AmdSmu *smu = &records[k];
        int retry;

        status = smuGetPmTableInfo(smu);
        if (status == PELMIX_SUCCESS)
            status = smuGetPmTableSize(smu);
        if (status == PELMIX_SUCCESS)
            status = smuPollPmTables(smu);
        /* Only the poll is repeated, and only while the SMU answers 0xFD. The answers 0xFD, 0xFD,
           success use retries 1 and 2 and go on to mapping. Six answers of 0xFD leave status 0xFD
           and no mapping. */
        for (retry = 1; status == SMU_RESPONSE_PREREQUISITE && retry <= SMU_POLL_RETRIES; retry++) {
            SMU_TRACE("%s - Retry smuPollPmTables %d/%d", __func__, retry, SMU_POLL_RETRIES);
            smuHostRetryPause();
            status = smuPollPmTables(smu);
        }
        if (status == PELMIX_SUCCESS)
            status = mapPmTables(smu);
    }
    return status;
}

/* ---- Discovery and release ---------------------------------------------------------- */

static void releaseTable(SmuPmTable *table)
{
    if (table->logicalAddress)
        smuHostUnmapTable(table->logicalAddress);
    /* The pointer is cleared whether or not it was set, so a second release, or a later
       mapPmTables, sees the table as unmapped. */
    table->logicalAddress = NULL;
}

/* Every record's tables: a record whose first table could not be mapped does not hide the
 * mappings of the records after it. */
static void releaseAllTables(void)
{
    u32 k;

    /* Covers all AMD_SMU_COUNT records, not only the valid ones. */
    for (k = 0; k < AMD_SMU_COUNT; k++) {
        releaseTable(&smus[k].table1);
        releaseTable(&smus[k].table2);
    }
}

/* Zeroes byte by byte because the library has no C library to call. It leaves every record invalid
   with no table pointers, so it must run after releaseAllTables. */
static void zeroRecords(void)
{
    u8 *bytes = (u8 *)smus;
    u32 i;

    for (i = 0; i < sizeof(smus); i++)
        bytes[i] = 0;
}

/* Finds the nodes and sets up one record per node. The steps are: release and clear, check the
   vendor and signature, read the package type and node count, collect root buses, fill the
   records, then locate and map the PM tables. Any failure up to the record filling returns at
   once, and records filled so far stay valid. */
u32 InitializeAmdSmuMailboxes(void)
{
    u32 regs[4];
    u32 buses[AMD_SMU_COUNT];
    u32 found = 0;
    u32 signature, pkgType, nodesPerPackage;
    u32 node, k;

    /* A repeated initialisation gives back what the earlier one mapped before forgetting it. */
    releaseAllTables();
    /* Must follow releaseAllTables; clearing first would lose the pointers that release hands
       back. */
    zeroRecords();
    if (!smuHostIsAmdProcessor())
        return PELMIX_NOT_SUPPORTED;
    smuHostCpuid(CPUID_LEAF_SIGNATURE, 0, regs);
    signature = regs[CPUID_REG_EAX];
    /* A signature of 0x800EFF or below is refused; 0x800F00 and above go on to the codename
       lookup. */
    if (signature <= SMU_LAST_SIGNATURE_WITHOUT_SMU)
        return PELMIX_NOT_SUPPORTED;

    smuHostCpuid(CPUID_LEAF_EXT_FEATURES, 0, regs);
    pkgType = (regs[CPUID_REG_EBX] >> EXT_FEATURES_EBX_PKG_TYPE_SHIFT) & EXT_FEATURES_EBX_PKG_TYPE_MASK;
    SMU_TRACE("%s - pkgType = %d", __func__, pkgType);
    smuHostCpuid(CPUID_LEAF_NODE_ID, 0, regs);
    nodesPerPackage = ((regs[CPUID_REG_ECX] >> NODE_ID_ECX_NODES_SHIFT) & NODE_ID_ECX_NODES_MASK) + 1;
    SMU_TRACE("%s - nodesPerPackage = %d", __func__, nodesPerPackage);

    /* Reads device 0x18 + node for each node index. Absent nodes are skipped, so with nodes 0 and
       2 present their buses land in buses[0] and buses[1], and in records 0 and 1. */
    for (node = 0; node < AMD_SMU_COUNT; node++) {
        u32 bus = NODE_ABSENT;
        u32 status = smuHostReadNodeRegister(NODE_FIRST_DEVICE + node, NODE_ROOT_BUS_REGISTER, &bus);
        if (status != PELMIX_SUCCESS)
            return status;
        if (bus != NODE_ABSENT)
            buses[found++] = bus;
    }
    /* A failing record ends discovery before any PM table is set up; records before it keep
       isValid 1. */
    for (k = 0; k < found; k++) {
        u32 status = InitializeAmdSmuMailbox(signature, pkgType, buses[k], &smus[k]);
        if (status != PELMIX_SUCCESS)
            return status;
        /* Set here because InitializeAmdSmuMailbox does not write it. */
        smus[k].nodesPerPackage = nodesPerPackage;
    }
    return initializeAmdSmuMailboxPmTables(smus, found);
}

/* Releases the mappings but keeps the records, so findValidSmuByPciBus still finds them.
   AmdReadPmTable then still polls, and returns PELMIX_NOT_SUPPORTED because the pointer is gone. */
u32 CleanupAmdSmuMailboxes(void)
{
    SMU_TRACE("%s", __func__);
    releaseAllTables();
    return PELMIX_SUCCESS;
}

/* ---- Table reads -------------------------------------------------------------------- */

AmdSmu *findValidSmuByPciBus(u32 pciBus)
{
    u32 k;

    /* Returns the first valid record on that bus. Zeroed records have bus 0 too, and isValid keeps
       them from matching. */
    for (k = 0; k < AMD_SMU_COUNT; k++)
        if (smus[k].isValid && smus[k].pciBus == pciBus)
            return &smus[k];
    return NULL;
}

/* tableIndex 0 is table1 and 1 is table2. Size and version are written out before the size checks,
   so a caller refused with PELMIX_BUFFER_TOO_SMALL learns the size to retry with. A 2020-byte
   table and a 2000-byte buffer give that status with *tableSize 2020. */
u32 AmdReadPmTable(u32 pciBus, u32 tableIndex, void *buffer, u32 bufferSize, u32 *tableSize, u32 *tableVersion)
{
    AmdSmu *smu;
    const SmuPmTable *table;
    u32 status;

    SMU_TRACE("%s - pciBus = %d, tableIndex = %d, bufferSize = %u", __func__, pciBus, tableIndex, bufferSize);
    if (tableIndex > 1)
        return PELMIX_OUT_OF_RANGE;
    smu = findValidSmuByPciBus(pciBus);
    if (!smu)
        return PELMIX_OUT_OF_RANGE;
    SMU_TRACE("%s - smu->isValid = %d", __func__, smu->isValid);
    if (!smu->isValid)
        return PELMIX_NOT_SUPPORTED;
    table = tableIndex == 0 ? &smu->table1 : &smu->table2;
    /* A table with no size is either not located or not sized, as with table2 for most codenames. */
    if (table->size == 0)
        return PELMIX_NOT_SUPPORTED;
    *tableSize = table->size;
    *tableVersion = table->version;
    /* No request carries a table this large: refuse it rather than hand out part of it. */
    if (table->size > SMU_MAX_PM_TABLE_BYTES)
        return PELMIX_INVALID_SIZE;
    if (bufferSize < table->size)
        return PELMIX_BUFFER_TOO_SMALL;
    /* Refreshes both located tables, whichever one was asked for, before copying. */
    status = smuPollPmTables(smu);
    if (status != PELMIX_SUCCESS)
        return status;
    if (tableIndex == 0)
        SMU_TRACE("%s - table1.logicalAddress - 0x%p", __func__, table->logicalAddress);
    else
        SMU_TRACE("%s - table2.logicalAddress - 0x%p", __func__, table->logicalAddress);
    if (!table->logicalAddress)
        return PELMIX_NOT_SUPPORTED;
    /* Copies exactly table->size bytes; the checks above make sure the buffer holds at least that
       many. */
    smuHostCopyTable(buffer, table->logicalAddress, table->size);
    return PELMIX_SUCCESS;
}
