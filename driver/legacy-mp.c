/* The legacy MP configuration table: floating pointer search and base table read. */
#include "legacy-mp.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

/* Byte 0x0E of the BIOS data area holds the EBDA's real-mode segment. */
#define BIOS_DATA_AREA 0x400u
#define   BDA_EBDA_SEGMENT_OFFSET 0x0Eu
#define BIOS_DATA_AREA_READ_SIZE 16u
#define EBDA_MAX_KIB 64u
#define LOW_MEMORY_END 0x100000ull
#define F_SEGMENT 0xF0000ull
#define F_SEGMENT_SIZE 0x10000u
/* The last KiB below 640 KiB, searched when neither the EBDA nor the F segment holds the pointer. */
#define BASE_MEMORY_LAST_KIB 0x9FC00ull
#define BASE_MEMORY_LAST_KIB_SIZE 1024u
#define MP_SIGNATURE_ALIGNMENT 16u

/* Reads the whole range into a temporary buffer and copies the first 16-byte structure starting
   with "_MP_" at a 16-byte boundary. Allocation failure, read failure and no match all answer
   PELMIX_OUT_OF_RANGE. */
u32 findMp(u64 physical, u32 byteCount, u8 *floatingPointer)
{
    u8 *memory;
    u32 status = PELMIX_OUT_OF_RANGE;
    u32 offset;

    memory = (u8 *)pelmix_kmalloc(byteCount);
    if (memory == NULL)
        return PELMIX_OUT_OF_RANGE;
    if (ReadMemorySpace(physical, memory, byteCount) == 0) {
        /* Only offsets where a whole structure fits: for 1024 bytes the last one checked is 1008. */
        for (offset = 0; offset + MP_FLOATING_POINTER_SIZE <= byteCount; offset += MP_SIGNATURE_ALIGNMENT) {
            if (strncmp((const char *)memory + offset, "_MP_", 4) == 0) {
                PELMIX_LOG("Found '_MP_' at offset 0x%08llX", (unsigned long long)(physical + offset));
                pelmix_memcpy(floatingPointer, memory + offset, MP_FLOATING_POINTER_SIZE);
                status = PELMIX_SUCCESS;
                break;
            }
        }
    }
    pelmix_kfree(memory);
    return status;
}

static bool findMpInEbda(u8 *floatingPointer)
{
    u8 biosData[BIOS_DATA_AREA_READ_SIZE];
    u64 ebda;
    u8 sizeKib;

    if (ReadMemorySpace(BIOS_DATA_AREA, biosData, sizeof(biosData)) != 0)
        return false;
    /* Segment times 16 is the physical address: segment 0x9FC0 gives 0x9FC00. */
    ebda = ((u64)biosData[BDA_EBDA_SEGMENT_OFFSET] | ((u64)biosData[BDA_EBDA_SEGMENT_OFFSET + 1] << 8)) * 16;
    if (ReadMemorySpace(ebda, &sizeKib, 1) != 0)
        return false;
    /* The EBDA's first byte is its size in KiB; only 1 to 64 KiB ending at or below 1 MiB is
       searched, anything else skips the EBDA. */
    if (sizeKib < 1 || sizeKib > EBDA_MAX_KIB || ebda + (u64)sizeKib * 1024 > LOW_MEMORY_END)
        return false;
    return findMp(ebda, (u32)sizeKib * 1024, floatingPointer) == PELMIX_SUCCESS;
}

/* When all three searches fail, the last one's status is returned. */
u32 scanForFpsTable(u8 *floatingPointer)
{
    if (findMpInEbda(floatingPointer))
        return PELMIX_SUCCESS;
    if (findMp(F_SEGMENT, F_SEGMENT_SIZE, floatingPointer) == PELMIX_SUCCESS)
        return PELMIX_SUCCESS;
    return findMp(BASE_MEMORY_LAST_KIB, BASE_MEMORY_LAST_KIB_SIZE, floatingPointer);
}

u32 ReadImpsEntries(void *buffer, u32 capacity, u32 *length)
{
    u8 floatingPointer[MP_FLOATING_POINTER_SIZE];
    u8 header[MP_CONFIG_HEADER_SIZE];
    u64 table;
    u32 status;

    status = scanForFpsTable(floatingPointer);
    if (status != 0)
        return status;
    /* The table's physical address is the little-endian u32 at bytes 4..7 of the floating pointer;
       its base length is the u16 at byte 4 of the 44-byte header. */
    table = (u64)floatingPointer[MP_FPS_TABLE_ADDRESS_OFFSET] |
            ((u64)floatingPointer[MP_FPS_TABLE_ADDRESS_OFFSET + 1] << 8) |
            ((u64)floatingPointer[MP_FPS_TABLE_ADDRESS_OFFSET + 2] << 16) |
            ((u64)floatingPointer[MP_FPS_TABLE_ADDRESS_OFFSET + 3] << 24);
    status = (u32)ReadMemorySpace(table, header, sizeof(header));
    if (status != 0)
        return status;
    *length = (u32)header[MP_CONFIG_BASE_LENGTH_OFFSET] | ((u32)header[MP_CONFIG_BASE_LENGTH_OFFSET + 1] << 8);
    /* *length is set before this test, so a NULL or short buffer still learns the needed size with
       PELMIX_BUFFER_TOO_SMALL. */
    if (buffer != NULL && capacity >= *length)
        return (u32)ReadMemorySpace(table, buffer, *length);
    return PELMIX_BUFFER_TOO_SMALL;
}
