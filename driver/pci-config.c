/* PCI configuration space through the memory-mapped regions of the MCFG table, and the SMN
 * registers reached through a PCI index/data register pair. */
#include "Misc.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

/* Turns bus, device, function and offset into an address inside the ECAM window of the MCFG entry
   covering the bus, then moves one dword there with ReadMemorySpace or WriteMemorySpace. The
   device dump reads up to 1024 such dwords. The SMN accessors write an address to one
   configuration register, then use another. Range failures answer PELMIX_OUT_OF_RANGE; a glue
   error returns as its negative errno cast to u32, which pelmix_status_errno passes through. */
#define PCI_MAX_BUS 255u
#define PCI_MAX_DEVICE 31u
#define PCI_MAX_FUNCTION 7u
#define PCI_CONFIG_SPACE_SIZE 4096u
#define PCI_CONFIG_DWORDS (PCI_CONFIG_SPACE_SIZE / 4u)
#define PCI_EXTENDED_SPACE_DWORD 64u /* offset 0x100 */
#define PCI_NO_EXTENDED_SPACE 0xFFFFFFFFu

#define ECAM_BUS_SHIFT 20
#define ECAM_DEVICE_SHIFT 15
#define ECAM_FUNCTION_SHIFT 12
#define ECAM_DWORD_OFFSET_MASK 0xFFCu

static bool addressInRange(u32 bus, u32 device, u32 function)
{
    return bus <= PCI_MAX_BUS && device <= PCI_MAX_DEVICE && function <= PCI_MAX_FUNCTION;
}

/* The first MCFG entry whose bus range holds bus, whatever its segment group. */
static const McfgAllocation *findMcfgEntry(u32 bus)
{
    u32 i;
    for (i = 0; i < mcfg.count; i++) {
        if (mcfg.entries[i].startBus <= bus && bus <= mcfg.entries[i].endBus)
            return &mcfg.entries[i];
    }
    return NULL;
}

static u64 ecamAddress(const McfgAllocation *entry, u32 bus, u32 device, u32 function, u32 offset)
{
    /* Device 0x18, function 3, offset 0xE6 gives base | 0xC0000 | 0x3000 | 0xE4; the mask drops
       the low two bits, so an unaligned offset reaches its containing dword. */
    return entry->baseAddress | ((u64)bus << ECAM_BUS_SHIFT) | ((u64)device << ECAM_DEVICE_SHIFT) |
           ((u64)function << ECAM_FUNCTION_SHIFT) | (offset & ECAM_DWORD_OFFSET_MASK);
}

/* The configuration address of one dword, or null when it is outside what MCFG covers. */
static const McfgAllocation *configEntry(u32 bus, u32 device, u32 function, u32 offset)
{
    /* Without this check the mask would fold offset 0x1000 back onto offset 0. */
    if (!addressInRange(bus, device, function) || offset >= PCI_CONFIG_SPACE_SIZE)
        return NULL;
    return findMcfgEntry(bus);
}

u32 ReadPhysicalPCI(u32 bus, u32 device, u32 function, u32 offset, u32 *value)
{
    const McfgAllocation *entry = configEntry(bus, device, function, offset);
    if (entry == NULL)
        return PELMIX_OUT_OF_RANGE;
    return (u32)ReadMemorySpace(ecamAddress(entry, bus, device, function, offset), value, 4);
}

u32 WritePhysicalPCI(u32 bus, u32 device, u32 function, u32 offset, u32 value)
{
    const McfgAllocation *entry = configEntry(bus, device, function, offset);
    if (entry == NULL)
        return PELMIX_OUT_OF_RANGE;
    return (u32)WriteMemorySpace(ecamAddress(entry, bus, device, function, offset), &value, 4);
}

u32 ReadPhysicalPCIDeviceRegisters(u32 bus, u32 device, u32 function, u32 *buffer)
{
    const McfgAllocation *entry;
    u32 i;

    if (!addressInRange(bus, device, function))
        return PELMIX_OUT_OF_RANGE;
    /* Dword 64 (offset 0x100) is cleared first, so without MCFG the call succeeds with that dword
       0 and the rest untouched; buffer must hold 1024 dwords. */
    buffer[PCI_EXTENDED_SPACE_DWORD] = 0;
    if (mcfg.count == 0)
        return PELMIX_SUCCESS;
    entry = findMcfgEntry(bus);
    if (entry == NULL)
        return PELMIX_OUT_OF_RANGE;

    for (i = 0; i < PCI_CONFIG_DWORDS; i++) {
        u32 status = (u32)ReadMemorySpace(ecamAddress(entry, bus, device, function, i * 4), &buffer[i], 4);
        if (status != 0)
            return status;
        /* 0xFFFFFFFF here means no extended space: the loop stops after 65 dwords and leaves the
           rest of buffer as passed. */
        if (i == PCI_EXTENDED_SPACE_DWORD && buffer[i] == PCI_NO_EXTENDED_SPACE)
            break;
    }
    return PELMIX_SUCCESS;
}

u32 AmdReadSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister,
               u32 address, u32 *value)
{
    /* The index write comes first because the data register serves whichever SMN address the index
       last received. */
    u32 status = WritePhysicalPCI(bus, device, function, indexRegister, address);
    if (status != 0)
        return status;
    return ReadPhysicalPCI(bus, device, function, dataRegister, value);
}

u32 AmdWriteSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister,
                u32 address, u32 value)
{
    u32 status = WritePhysicalPCI(bus, device, function, indexRegister, address);
    if (status != 0)
        return status;
    return WritePhysicalPCI(bus, device, function, dataRegister, value);
}

u32 AmdReadSmnRange(u32 bus, u32 device, u32 function, u32 byteCount, u32 indexRegister,
                    u32 dataRegister, u32 address, void *buffer)
{
    u8 *bytes = (u8 *)buffer;
    u32 offset;

    /* byteCount 6 reads address and address + 4, copying 4 bytes then 2; a failure stops with
       earlier bytes already copied. */
    for (offset = 0; offset < byteCount; offset += 4) {
        u32 value = 0;
        u32 left = byteCount - offset;
        u32 status = AmdReadSmn(bus, device, function, indexRegister, dataRegister, address + offset, &value);
        if (status != 0) {
            PELMIX_LOG("Failed to read register 0x%08X", address + offset);
            return status;
        }
        /* A count that is not a multiple of 4 gets only the bytes it has room for. */
        pelmix_memcpy(bytes + offset, &value, left < 4 ? left : 4);
    }
    return PELMIX_SUCCESS;
}
