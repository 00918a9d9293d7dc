/* The driver core's back end of the SMU mailbox library: the core's vendor, CPUID of the
 * executing processor, PCI configuration and SMN services, and cached mappings of the tables. */
#include "amd-mailbox-host.h"

#include "cpu-vendor.h"
#include "Misc.h"
#include "pelmix_glue.h"

/* Every SMU is reached through its node's root complex (device 0, function 0 of the SMU's
 * bus) and that function's SMN index/data pair. */
#define SMU_PCI_DEVICE 0u
#define SMU_PCI_FUNCTION 0u
#define SMU_SMN_INDEX_REGISTER 0xC4u
#define SMU_SMN_DATA_REGISTER 0xC8u
#define NODE_PCI_BUS 0u
#define NODE_PCI_FUNCTION 0u

#define RETRY_PAUSE_MIN_US 500u
#define RETRY_PAUSE_MAX_US 750u

bool smuHostIsAmdProcessor(void)
{
    u32 vendor = GetCpuVendor();
    return vendor == CPU_VENDOR_AMD || vendor == CPU_VENDOR_HYGON;
}

void smuHostCpuid(u32 leaf, u32 subleaf, u32 regs[4])
{
    pelmix_cpuid(leaf, subleaf, regs);
}

u32 smuHostReadNodeRegister(u32 device, u32 offset, u32 *value)
{
    return ReadPhysicalPCI(NODE_PCI_BUS, device, NODE_PCI_FUNCTION, offset, value);
}

u32 smuHostReadSmn(u32 bus, u32 address, u32 *value)
{
    return AmdReadSmn(bus, SMU_PCI_DEVICE, SMU_PCI_FUNCTION, SMU_SMN_INDEX_REGISTER, SMU_SMN_DATA_REGISTER,
                      address, value);
}

u32 smuHostWriteSmn(u32 bus, u32 address, u32 value)
{
    return AmdWriteSmn(bus, SMU_PCI_DEVICE, SMU_PCI_FUNCTION, SMU_SMN_INDEX_REGISTER, SMU_SMN_DATA_REGISTER,
                       address, value);
}

void *smuHostMapTable(u64 base, u32 size)
{
    return pelmix_ioremap_cache(base, size);
}

void smuHostUnmapTable(void *table)
{
    pelmix_iounmap(table);
}

/* The table is read through the mapping a dword at a time, as I/O memory is. */
void smuHostCopyTable(void *to, const void *table, u32 size)
{
    const u8 *from = (const u8 *)table;
    u8 *bytes = (u8 *)to;
    u32 offset;

    for (offset = 0; offset < size; offset += 4) {
        u32 value = pelmix_mmio_read32(from + offset);
        u32 left = size - offset;
        pelmix_memcpy(bytes + offset, &value, left < 4 ? left : 4);
    }
}

void smuHostRetryPause(void)
{
    pelmix_usleep(RETRY_PAUSE_MIN_US, RETRY_PAUSE_MAX_US);
}
