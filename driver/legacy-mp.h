/* The legacy Intel MP configuration table (version 1.4 of the format): the floating
 * pointer search in BIOS memory and the read of the base table. */
#ifndef PELMIX_LEGACY_MP_H
#define PELMIX_LEGACY_MP_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MP_FLOATING_POINTER_SIZE 16u
#define   MP_FPS_TABLE_ADDRESS_OFFSET 4u
#define MP_CONFIG_HEADER_SIZE 44u
#define   MP_CONFIG_BASE_LENGTH_OFFSET 4u

/* Copies the base configuration table (header first) into buffer when capacity holds it;
 * *length is the size the table needs. 0xC0000023 when it does not fit. */
u32 ReadImpsEntries(void *buffer, u32 capacity, u32 *length);

/* Finds the 16-byte floating pointer structure: EBDA, then the F segment, then 0x9FC00. */
u32 scanForFpsTable(u8 *floatingPointer);

/* Looks for "_MP_" at the 16-byte boundaries of byteCount bytes of physical memory. */
u32 findMp(u64 physical, u32 byteCount, u8 *floatingPointer);

#ifdef __cplusplus
}
#endif

#endif
