/* The MSR allow-list: which model-specific registers user space may read through the
 * request interface. One constant table per vendor family; at load the running vendor's
 * table is turned into a small hash table keyed by the low 12 bits of the MSR index.
 * Writes through requests are never allowed. The core's own MSR accesses do not use it. */
#ifndef PELMIX_MSR_PERMISSIONS_H
#define PELMIX_MSR_PERMISSIONS_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Access flags passed by the callers. */
#define MSR_ACCESS_READ 1u
#define MSR_ACCESS_WRITE 2u

/* Element of the constant tables. */
typedef struct MsrAccessEntry {
    u32 msr;
    u16 read;  /* nonzero = reads allowed */
    u16 write; /* nonzero = writes allowed */
} MsrAccessEntry;

/* Picks the table of the running vendor and builds the hash table (called first at load).
 * A vendor outside AMD/Hygon, Intel and Centaur/VIA builds nothing: every request is denied. */
void SetMsrPermissions(void);

/* Builds the hash table over entries (referenced, not copied); a later duplicate replaces an
 * earlier one. Returns 0; when memory runs out the partial table is dropped, every lookup
 * then fails (everything is denied) and PELMIX_ENOMEM is returned. */
int CreateMsrHashTable(const MsrAccessEntry *entries, u32 count);

/* 1 when msr has an entry whose read flag is set and flags has MSR_ACCESS_READ, or whose
 * write flag is set and flags has MSR_ACCESS_WRITE; else 0. */
int IsMsrAccessAllowed(u32 msr, u32 flags);

/* Releases the hash table (called at unload). */
void FreeMsrHashTable(void);

/* The entry of msr, or null. */
const MsrAccessEntry *getItem(u32 msr);
u32 getHashCode(u32 msr);

/* The shipped tables, exported for tests. */
extern const MsrAccessEntry amdMsrs[];
extern const u32 amdMsrsCount;
extern const MsrAccessEntry intelMsrs[];
extern const u32 intelMsrsCount;
extern const MsrAccessEntry viaMsrs[];
extern const u32 viaMsrsCount;

/* Number of buckets of the current table (highest bucket index + 1), 0 when none is built. */
u32 MsrHashBucketCount(void);

#ifdef __cplusplus
}
#endif

#endif
