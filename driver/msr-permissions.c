/* The MSR allow-list and its hash table. */
#include "msr-permissions.h"
#include "cpu-vendor.h"
#include "pelmix_glue.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

/* Keeps one constant allow-list per vendor family and, at load, turns the running vendor's list
   into a hash table. SetMsrPermissions picks the list. CreateMsrHashTable sizes a bucket array by
   the highest bucket index among the entries and chains entries that share a bucket. getItem,
   behind IsMsrAccessAllowed, walks that chain on each request. The table lives in the static
   hashTable until FreeMsrHashTable; while there is no table, every lookup fails and every MSR
   request is denied. */
#define MSR_HASH_MASK 0xFFFu

/* Every shipped entry allows reads and refuses writes, so no request carrying only
   MSR_ACCESS_WRITE passes for them. */
#define READ_ONLY(index) { (index), 1, 0 }

const MsrAccessEntry amdMsrs[] = {
    READ_ONLY(0x1B),       READ_ONLY(0x8B),       READ_ONLY(0xE7),       READ_ONLY(0xE8),
    READ_ONLY(0xC0000087), READ_ONLY(0xC00000E7), READ_ONLY(0xC00000E8), READ_ONLY(0xC0010011),
    READ_ONLY(0xC0010015), READ_ONLY(0xC001001E), READ_ONLY(0xC001001F), READ_ONLY(0xC0010041),
    READ_ONLY(0xC0010042), READ_ONLY(0xC0010058), READ_ONLY(0xC0010061), READ_ONLY(0xC0010062),
    READ_ONLY(0xC0010063), READ_ONLY(0xC0010064), READ_ONLY(0xC0010065), READ_ONLY(0xC0010066),
    READ_ONLY(0xC0010067), READ_ONLY(0xC0010068), READ_ONLY(0xC0010069), READ_ONLY(0xC001006A),
    READ_ONLY(0xC001006B), READ_ONLY(0xC0010070), READ_ONLY(0xC0010071), READ_ONLY(0xC0010075),
    READ_ONLY(0xC0010077), READ_ONLY(0xC0010078), READ_ONLY(0xC0010290), READ_ONLY(0xC0010292),
    READ_ONLY(0xC0010293), READ_ONLY(0xC0010294), READ_ONLY(0xC0010296), READ_ONLY(0xC0010297),
    READ_ONLY(0xC0010299), READ_ONLY(0xC001029A), READ_ONLY(0xC001029B), READ_ONLY(0xC00102B0),
    READ_ONLY(0xC00102B1), READ_ONLY(0xC00102B2), READ_ONLY(0xC00102B3), READ_ONLY(0xC00102B4),
};
const u32 amdMsrsCount = sizeof(amdMsrs) / sizeof(amdMsrs[0]);

const MsrAccessEntry intelMsrs[] = {
    READ_ONLY(0x17),  READ_ONLY(0x1B),  READ_ONLY(0x2A),  READ_ONLY(0x2C),  READ_ONLY(0x8B),
    READ_ONLY(0xCD),  READ_ONLY(0xCE),  READ_ONLY(0xE7),  READ_ONLY(0xE8),  READ_ONLY(0xEE),
    READ_ONLY(0x11E), READ_ONLY(0x150), READ_ONLY(0x198), READ_ONLY(0x199), READ_ONLY(0x19A),
    READ_ONLY(0x19B), READ_ONLY(0x19C), READ_ONLY(0x1A0), READ_ONLY(0x1A2), READ_ONLY(0x1AC),
    READ_ONLY(0x1AD), READ_ONLY(0x1AE), READ_ONLY(0x1AF), READ_ONLY(0x1B1), READ_ONLY(0x1B2),
    READ_ONLY(0x30A), READ_ONLY(0x30B), READ_ONLY(0x345), READ_ONLY(0x38D), READ_ONLY(0x38E),
    READ_ONLY(0x38F), READ_ONLY(0x606), READ_ONLY(0x610), READ_ONLY(0x611), READ_ONLY(0x614),
    READ_ONLY(0x619), READ_ONLY(0x639), READ_ONLY(0x641), READ_ONLY(0x64C), READ_ONLY(0x64F),
    READ_ONLY(0x690),
};
const u32 intelMsrsCount = sizeof(intelMsrs) / sizeof(intelMsrs[0]);

const MsrAccessEntry viaMsrs[] = {
    READ_ONLY(0x1B),   READ_ONLY(0x2A),   READ_ONLY(0xCD),   READ_ONLY(0x10A),
    READ_ONLY(0x147),  READ_ONLY(0x198),  READ_ONLY(0x199),  READ_ONLY(0x19A),
    READ_ONLY(0x1107), READ_ONLY(0x110A), READ_ONLY(0x110F), READ_ONLY(0x1147),
    READ_ONLY(0x1153), READ_ONLY(0x1154), READ_ONLY(0x1169), READ_ONLY(0x1423),
};
const u32 viaMsrsCount = sizeof(viaMsrs) / sizeof(viaMsrs[0]);

/* Which table serves which vendor id. */
static const struct {
    /* Compared with GetCpuVendor(); Hygon shares the AMD list and Centaur shares the VIA list. */
    u32 vendor;
    const MsrAccessEntry *entries;
    /* Kept as an address because in C a const u32 object is not a constant expression and cannot
       initialise a static array, but its address can. */
    const u32 *count;
} vendorTables[] = {
    { CPU_VENDOR_AMD, amdMsrs, &amdMsrsCount },
    { CPU_VENDOR_HYGON, amdMsrs, &amdMsrsCount },
    { CPU_VENDOR_CENTAUR, viaMsrs, &viaMsrsCount },
    { CPU_VENDOR_VIA, viaMsrs, &viaMsrsCount },
    { CPU_VENDOR_INTEL, intelMsrs, &intelMsrsCount },
};

/* Bucket heads live inside the bucket array; only the nodes chained behind them are allocated one
   by one. */
typedef struct MsrHashNode {
    const MsrAccessEntry *entry;
    struct MsrHashNode *next;
} MsrHashNode;

/* buckets has maxHash + 1 nodes indexed by bucket number; further nodes of a bucket are
 * chained from its node. */
static struct {
    MsrHashNode *buckets;
    u32 maxHash;
} hashTable;

u32 getHashCode(u32 msr)
{
    /* Keeps the low 12 bits, so 0xE7 and 0xC00000E7 of the AMD list both land in bucket 0x0E7 and
       share one chain. */
    return msr & MSR_HASH_MASK;
}

static void freeBuckets(void)
{
    u32 i;

    if (!hashTable.buckets)
        return;
    /* Only the chained nodes are freed here; the heads go with the array, and the null pointer
       then makes getItem and MsrHashBucketCount see no table. */
    for (i = 0; i <= hashTable.maxHash; i++) {
        MsrHashNode *node = hashTable.buckets[i].next;
        while (node) {
            MsrHashNode *next = node->next;
            pelmix_kfree(node);
            node = next;
        }
    }
    pelmix_kfree(hashTable.buckets);
    hashTable.buckets = NULL;
}

void FreeMsrHashTable(void)
{
    freeBuckets();
    hashTable.maxHash = 0;
}

/* Points the node of entry's bucket (or a new node chained to it) at entry. */
static int insertEntry(const MsrAccessEntry *entry)
{
    MsrHashNode *node = &hashTable.buckets[getHashCode(entry->msr)];
    MsrHashNode *added;

    /* A head still zeroed by CreateMsrHashTable takes the entry directly. */
    if (!node->entry) {
        node->entry = entry;
        return 0;
    }
    /* Stops on a node with the same index or on the chain's last node; a match is overwritten so a
       later duplicate wins, otherwise a node is appended. */
    while (node->entry->msr != entry->msr && node->next)
        node = node->next;
    if (node->entry->msr == entry->msr) {
        node->entry = entry;
        return 0;
    }
    added = pelmix_kmalloc(sizeof(*added));
    if (!added)
        return -1;
    added->entry = entry;
    added->next = NULL;
    node->next = added;
    return 0;
}

int CreateMsrHashTable(const MsrAccessEntry *entries, u32 count)
{
    u32 bucketBytes;
    u32 i;

    /* A table built earlier is replaced, not leaked. */
    freeBuckets();
    /* The array spans buckets 0..maxHash: the AMD list's highest, 0x2B4, gives 693 buckets and
       Intel's 0x690 gives 1681. */
    for (i = 0; i < count; i++) {
        if (getHashCode(entries[i].msr) > hashTable.maxHash)
            hashTable.maxHash = getHashCode(entries[i].msr);
    }
    if (hashTable.maxHash == 0)
        return 0;

    bucketBytes = (hashTable.maxHash + 1) * (u32)sizeof(MsrHashNode);
    hashTable.buckets = pelmix_kmalloc(bucketBytes);
    if (!hashTable.buckets)
        goto out_of_memory;
    /* Zeroing gives every head a null entry and next, which insertEntry and getItem read as an
       empty bucket. */
    pelmix_memset(hashTable.buckets, 0, bucketBytes);

    for (i = 0; i < count; i++) {
        if (insertEntry(&entries[i]) != 0)
            goto out_of_memory;
    }
    return 0;

out_of_memory:
    /* An incomplete list would deny some registers and allow others at random; deny all. */
    FreeMsrHashTable();
    PELMIX_LOG("MSR access list could not be allocated, every MSR request is denied\n");
    return (int)PELMIX_ENOMEM;
}

void SetMsrPermissions(void)
{
    u32 vendor;
    u32 i;

    initCpuVendor();
    vendor = GetCpuVendor();
    for (i = 0; i < sizeof(vendorTables) / sizeof(vendorTables[0]); i++) {
        if (vendorTables[i].vendor == vendor) {
            /* The result is not checked; on failure the table is already dropped, so everything is
               denied. */
            CreateMsrHashTable(vendorTables[i].entries, *vendorTables[i].count);
            return;
        }
    }
}

const MsrAccessEntry *getItem(u32 msr)
{
    u32 h = getHashCode(msr);
    const MsrHashNode *node;

    /* Keeps the index inside the array: MSR 0x3FF hashes past the AMD table's last bucket 0x2B4
       and is denied without indexing. */
    if (!hashTable.buckets || h > hashTable.maxHash)
        return NULL;
    node = &hashTable.buckets[h];
    if (!node->entry)
        return NULL;
    while (node->entry->msr != msr && node->next)
        node = node->next;
    return node->entry->msr == msr ? node->entry : NULL;
}

int IsMsrAccessAllowed(u32 msr, u32 flags)
{
    const MsrAccessEntry *entry = getItem(msr);

    if (!entry)
        return 0;
    /* Either bit can grant, so flags with both bits pass on a read-only entry, while
       MSR_ACCESS_WRITE alone fails on it. */
    if (entry->read && (flags & MSR_ACCESS_READ))
        return 1;
    if (entry->write && (flags & MSR_ACCESS_WRITE))
        return 1;
    return 0;
}

u32 MsrHashBucketCount(void)
{
    return hashTable.buckets ? hashTable.maxHash + 1 : 0;
}
