/* Intel MCHBAR window, overclocking mailbox, alternate frequency counters and CPUID limit. */
#include "intel.h"
#include "intel_registers.h"
#include "cpu-vendor.h"
#include "Misc.h"
#include "pelmix_glue.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

#define INTEL_HOST_BRIDGE(device) ((u32)(device) << 16 | PCI_VENDOR_INTEL)

const u32 mchbarSupportedIds[] = {
    INTEL_HOST_BRIDGE(0x8A00), INTEL_HOST_BRIDGE(0x8A02), INTEL_HOST_BRIDGE(0x8A10),
    INTEL_HOST_BRIDGE(0x8A12), INTEL_HOST_BRIDGE(0x4C43), INTEL_HOST_BRIDGE(0x4C51),
    INTEL_HOST_BRIDGE(0x4C53), INTEL_HOST_BRIDGE(0x4C63), INTEL_HOST_BRIDGE(0x9A02),
    INTEL_HOST_BRIDGE(0x9A04), INTEL_HOST_BRIDGE(0x9A10), INTEL_HOST_BRIDGE(0x9A12),
    INTEL_HOST_BRIDGE(0x9A14), INTEL_HOST_BRIDGE(0x9A16), INTEL_HOST_BRIDGE(0x9A26),
    INTEL_HOST_BRIDGE(0x9A36), INTEL_HOST_BRIDGE(0x4601), INTEL_HOST_BRIDGE(0x4602),
    INTEL_HOST_BRIDGE(0x4609), INTEL_HOST_BRIDGE(0x460A), INTEL_HOST_BRIDGE(0x460B),
    INTEL_HOST_BRIDGE(0x4610), INTEL_HOST_BRIDGE(0x4614), INTEL_HOST_BRIDGE(0x4617),
    INTEL_HOST_BRIDGE(0x4618), INTEL_HOST_BRIDGE(0x4619), INTEL_HOST_BRIDGE(0x461A),
    INTEL_HOST_BRIDGE(0x461B), INTEL_HOST_BRIDGE(0x461C), INTEL_HOST_BRIDGE(0x4621),
    INTEL_HOST_BRIDGE(0x4623), INTEL_HOST_BRIDGE(0x4629), INTEL_HOST_BRIDGE(0x462B),
    INTEL_HOST_BRIDGE(0x4630), INTEL_HOST_BRIDGE(0x4637), INTEL_HOST_BRIDGE(0x463B),
    INTEL_HOST_BRIDGE(0x4640), INTEL_HOST_BRIDGE(0x4641), INTEL_HOST_BRIDGE(0x4644),
    INTEL_HOST_BRIDGE(0x4647), INTEL_HOST_BRIDGE(0x4648), INTEL_HOST_BRIDGE(0x4649),
    INTEL_HOST_BRIDGE(0x464C), INTEL_HOST_BRIDGE(0x4650), INTEL_HOST_BRIDGE(0x4660),
    INTEL_HOST_BRIDGE(0x4661), INTEL_HOST_BRIDGE(0x4664), INTEL_HOST_BRIDGE(0x4668),
    INTEL_HOST_BRIDGE(0x466C), INTEL_HOST_BRIDGE(0x4670), INTEL_HOST_BRIDGE(0x4673),
    INTEL_HOST_BRIDGE(0xA700), INTEL_HOST_BRIDGE(0xA702), INTEL_HOST_BRIDGE(0xA703),
    INTEL_HOST_BRIDGE(0xA704), INTEL_HOST_BRIDGE(0xA705), INTEL_HOST_BRIDGE(0xA706),
    INTEL_HOST_BRIDGE(0xA707), INTEL_HOST_BRIDGE(0xA708), INTEL_HOST_BRIDGE(0xA709),
    INTEL_HOST_BRIDGE(0xA711), INTEL_HOST_BRIDGE(0xA712), INTEL_HOST_BRIDGE(0xA713),
    INTEL_HOST_BRIDGE(0xA715), INTEL_HOST_BRIDGE(0xA716), INTEL_HOST_BRIDGE(0xA719),
    INTEL_HOST_BRIDGE(0xA71B), INTEL_HOST_BRIDGE(0xA728), INTEL_HOST_BRIDGE(0xA729),
    INTEL_HOST_BRIDGE(0xA72A), INTEL_HOST_BRIDGE(0xA740), INTEL_HOST_BRIDGE(0x7D00),
    INTEL_HOST_BRIDGE(0x7D01), INTEL_HOST_BRIDGE(0x7D02), INTEL_HOST_BRIDGE(0x7D05),
    INTEL_HOST_BRIDGE(0x7D06), INTEL_HOST_BRIDGE(0x7D10), INTEL_HOST_BRIDGE(0x7D13),
    INTEL_HOST_BRIDGE(0x7D14), INTEL_HOST_BRIDGE(0x7D15), INTEL_HOST_BRIDGE(0x7D16),
    INTEL_HOST_BRIDGE(0x7D1A), INTEL_HOST_BRIDGE(0x7D1B), INTEL_HOST_BRIDGE(0x7D1C),
    INTEL_HOST_BRIDGE(0x7D20), INTEL_HOST_BRIDGE(0x7D21), INTEL_HOST_BRIDGE(0x7D22),
    INTEL_HOST_BRIDGE(0x7D23), INTEL_HOST_BRIDGE(0x7D24), INTEL_HOST_BRIDGE(0x7D26),
    INTEL_HOST_BRIDGE(0x7D28), INTEL_HOST_BRIDGE(0x7D2A), INTEL_HOST_BRIDGE(0x7D2D),
    INTEL_HOST_BRIDGE(0x7D2F), INTEL_HOST_BRIDGE(0x7D35), INTEL_HOST_BRIDGE(0x6400),
    INTEL_HOST_BRIDGE(0x6401), INTEL_HOST_BRIDGE(0x6410), INTEL_HOST_BRIDGE(0xB001),
    0,
};

/* The cached mapping of the window, null when not mapped. */
static void *mchbarBase000;

static bool isIntel(void)
{
    return GetCpuVendor() == CPU_VENDOR_INTEL;
}

static u32 cpuidEax(u32 leaf)
{
    u32 regs[4] = { 0, 0, 0, 0 };

    pelmix_cpuid(leaf, 0, regs);
    return regs[0];
}

u32 isValidVendorId(u32 id)
{
    const u32 *entry;

    for (entry = mchbarSupportedIds; *entry; entry++) {
        if (*entry == id)
            return PELMIX_SUCCESS;
    }
    return PELMIX_NOT_SUPPORTED;
}

static u32 readMchbarLow(u32 *low)
{
    u32 status = ReadPhysicalPCI(0, 0, 0, HOST_BRIDGE_MCHBAR_LOW, low);

    if (status == PELMIX_SUCCESS)
        PELMIX_LOG("%s - Read PCI 0,0,0,48h: 0x%08X\n", "InitializeIntelMchbar", *low);
    return status;
}

u32 InitializeIntelMchbar(void)
{
    u32 id, low, high, status;
    u64 value, base;

    if (mchbarBase000)
        return PELMIX_SUCCESS;

    status = ReadPhysicalPCI(0, 0, 0, HOST_BRIDGE_ID, &id);
    if (status != PELMIX_SUCCESS)
        return status;
    PELMIX_LOG("%s - PCI 0,0,0,0 - VendorId = 0x%04X, DeviceId = 0x%04X\n", __func__, id & 0xFFFF,
               id >> 16);
    if ((id & 0xFFFF) != PCI_VENDOR_INTEL)
        return PELMIX_NOT_SUPPORTED;
    status = isValidVendorId(id);
    PELMIX_LOG("%s - Vendor Id is valid: %d\n", __func__, status == PELMIX_SUCCESS);
    if (status != PELMIX_SUCCESS)
        return PELMIX_NOT_SUPPORTED;

    status = readMchbarLow(&low);
    if (status != PELMIX_SUCCESS)
        return status;
    if ((low & MCHBAR_UNENABLED_WINDOW_MASK) == MCHBAR_UNENABLED_WINDOW) {
        status = WritePhysicalPCI(0, 0, 0, HOST_BRIDGE_MCHBAR_LOW, low | MCHBAR_ENABLE);
        if (status != PELMIX_SUCCESS)
            return status;
        status = readMchbarLow(&low);
        if (status != PELMIX_SUCCESS)
            return status;
    }
    if (!(low & MCHBAR_ENABLE) || low == 0xFFFFFFFFu)
        return PELMIX_NOT_SUPPORTED;

    status = ReadPhysicalPCI(0, 0, 0, HOST_BRIDGE_MCHBAR_HIGH, &high);
    if (status != PELMIX_SUCCESS)
        return status;
    PELMIX_LOG("%s - Read PCI 0,0,0,4Ch: 0x%08X\n", __func__, high);
    if (high == 0xFFFFFFFFu)
        return PELMIX_NOT_SUPPORTED;

    value = (u64)high << 32 | low;
    PELMIX_LOG("%s - value: 0x%016llX\n", __func__, (unsigned long long)value);
    base = value & MCHBAR_BASE_MASK;
    PELMIX_LOG("%s - base: 0x%016llX\n", __func__, (unsigned long long)base);
    if (base)
        mchbarBase000 = pelmix_ioremap_cache(base, MCHBAR_WINDOW_SIZE);
    PELMIX_LOG("%s - MCHBAR base: 0x%016llX, logical base: %p\n", __func__,
               (unsigned long long)base, mchbarBase000);
    return mchbarBase000 ? PELMIX_SUCCESS : PELMIX_NO_RESOURCES;
}

u32 CleanIntelMchbar(void)
{
    PELMIX_LOG("%s\n", __func__);
    if (mchbarBase000) {
        pelmix_iounmap(mchbarBase000);
        mchbarBase000 = NULL;
    }
    return PELMIX_SUCCESS;
}

u32 IntelReadMchbar(u32 offset, void *buffer, u32 size)
{
    u8 *out = buffer;
    u32 first, end, at;

    PELMIX_LOG("%s - offset = %d, size = %d, buffer = 0x%p\n", __func__, offset, size, buffer);
    if (!mchbarBase000)
        return PELMIX_NOT_SUPPORTED;
    if (offset > MCHBAR_WINDOW_SIZE - 1)
        return PELMIX_ACCESS_DENIED;
    if (size > MCHBAR_WINDOW_SIZE - offset)
        return PELMIX_OUT_OF_RANGE;
    PELMIX_LOG("%s - mchbarBase000 - 0x%p\n", __func__, mchbarBase000);

    /* Registers are read as whole dwords; the window is dword-aligned, so the dwords that
     * cover [offset, offset + size) all lie inside it. */
    first = offset & ~3u;
    end = offset + size;
    for (at = first; at < end; at += 4) {
        u32 dword = pelmix_mmio_read32((const volatile u8 *)mchbarBase000 + at);
        u32 i;
        for (i = 0; i < 4; i++) {
            if (at + i >= offset && at + i < end)
                out[at + i - offset] = (u8)(dword >> (8 * i));
        }
    }
    return PELMIX_SUCCESS;
}

u32 readOverclockingMailbox(u64 *value, u8 attempts)
{
    u8 attempt;

    for (attempt = 0; attempt < attempts; attempt++) {
        int status = ReadMsr(MSR_OC_MAILBOX, value);
        if (status != 0)
            return (u32)status;
        if ((*value >> OC_MAILBOX_BUSY_SHIFT) == 0)
            return (u32)(*value >> OC_MAILBOX_COMMAND_SHIFT) & 0xFF;
    }
    return PELMIX_TIMEOUT;
}

/* Statuses with both top bits set (NTSTATUS errors, negative errnos) pass unchanged; others
 * (completion codes, the time-out warning) are marked as mailbox failures. */
static u32 ocMailboxFailure(u32 status)
{
    if ((status & 0xC0000000u) != 0xC0000000u)
        status |= PELMIX_OC_MAILBOX_ERROR;
    return status;
}

u32 IntelReadOverclockingMailbox(u8 command, u8 param1, u8 param2, u64 *reply)
{
    u64 value = 0;
    u32 status;

    if (!isIntel()) {
        PELMIX_LOG("IntelReadOverclockingMailbox: Not Intel CPU\n");
        return PELMIX_NOT_SUPPORTED;
    }
    status = readOverclockingMailbox(&value, OC_MAILBOX_IDLE_ATTEMPTS);
    /* An idle mailbox may still hold the completion code of an earlier command. */
    if (status == OC_COMPLETION_SUCCESS || status == OC_COMPLETION_1 || status == OC_COMPLETION_1F) {
        u64 request = (u64)command << OC_MAILBOX_COMMAND_SHIFT |
                      (u64)param1 << OC_MAILBOX_PARAM1_SHIFT |
                      (u64)param2 << OC_MAILBOX_PARAM2_SHIFT | OC_MAILBOX_RUN;
        status = (u32)WriteMsr(MSR_OC_MAILBOX, request);
        if (status == PELMIX_SUCCESS)
            status = readOverclockingMailbox(&value, OC_MAILBOX_REPLY_ATTEMPTS);
    }
    if (status != PELMIX_SUCCESS) {
        status = ocMailboxFailure(status);
        PELMIX_LOG("IntelReadOverclockingMailbox: Failed to read OC mailbox with command = 0x%02X, "
                   "param1 = 0x%02X, param2 = 0x%02X, error = 0x%08X\n",
                   command, param1, param2, status);
        return status;
    }
    *reply = value;
    PELMIX_LOG("IntelReadOverclockingMailbox: message = 0x%016llX\n", (unsigned long long)value);
    return PELMIX_SUCCESS;
}

u32 IntelInitiateAlternateFreqCounter(void)
{
    u32 signature;
    u64 value = 0;
    u32 status;

    if (!isIntel()) {
        PELMIX_LOG("IntelInitiateAlternateFreqCounter: Not Intel CPU\n");
        return PELMIX_NOT_SUPPORTED;
    }
    signature = cpuidEax(1);
    PELMIX_LOG("IntelInitiateAlternateFreqCounter: CPUID = 0x%08X\n", signature);
    if (signature < CPUID_SIGNATURE_ALT_FREQ_MIN)
        return PELMIX_NOT_SUPPORTED;

    status = (u32)ReadMsr(MSR_FIXED_CTR_CTRL, &value);
    if (status == PELMIX_SUCCESS &&
        (value & FIXED_CTR1_CTR2_ALL_RINGS) != FIXED_CTR1_CTR2_ALL_RINGS)
        status = (u32)WriteMsr(MSR_FIXED_CTR_CTRL, value | FIXED_CTR1_CTR2_ALL_RINGS);

    value = 0;
    status = (u32)ReadMsr(MSR_PERF_GLOBAL_CTRL, &value);
    if (status == PELMIX_SUCCESS &&
        (value & GLOBAL_EN_FIXED_CTR1_CTR2) != GLOBAL_EN_FIXED_CTR1_CTR2)
        status = (u32)WriteMsr(MSR_PERF_GLOBAL_CTRL, value | GLOBAL_EN_FIXED_CTR1_CTR2);
    return status;
}

u32 IntelSetLimitMaxCpuid(bool limit)
{
    u32 signature, maxLeaf, status;
    u64 value = 0;

    if (!isIntel()) {
        PELMIX_LOG("IntelSetLimitMaxCpuid: Not Intel CPU\n");
        return PELMIX_NOT_SUPPORTED;
    }
    signature = cpuidEax(1) & ~CPUID_STEPPING_MASK;
    if (signature < CPUID_SIGNATURE_MISC_ENABLE_MIN ||
        (signature >= CPUID_SIGNATURE_P4_FIRST && signature <= CPUID_SIGNATURE_P4_LAST)) {
        PELMIX_LOG("IntelSetLimitMaxCpuid: CPU doesn't have IA32_MISC_ENABLE MSR\n");
        return PELMIX_NOT_SUPPORTED;
    }
    /* With the limit on, CPUID leaf 0 reports at most leaf 2. */
    maxLeaf = cpuidEax(0);
    if ((limit && maxLeaf < 3) || (!limit && maxLeaf > 2))
        return PELMIX_SUCCESS;

    status = (u32)ReadMsr(MSR_MISC_ENABLE, &value);
    if (status != PELMIX_SUCCESS)
        return status;
    if (limit)
        value |= MISC_ENABLE_LIMIT_CPUID;
    else
        value &= ~MISC_ENABLE_LIMIT_CPUID;
    return (u32)WriteMsr(MSR_MISC_ENABLE, value);
}
