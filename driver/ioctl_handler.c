/* Request handlers and the dispatch by request code. */
#include "ioctl_handler.h"
#include "amd-mailbox.h"
#include "intel.h"
#include "legacy-mp.h"
#include "Misc.h"
#include "msr-permissions.h"
#include "pelmix_glue.h"
#include "pelmix_ioctl.h"
#include "pelmix_log.h"
#include "pelmix_status.h"

/* Request records as the client lays them out (little-endian, no padding). */
typedef struct {
    /* Also the reply layout of ioctl_read_pci and ioctl_pci_exist: their u32 answer is written
       over the first field, bus. */
    u32 bus, device, function, offset;
} PciRecord;

typedef struct {
    u32 bus, device, function, offset, value;
} PciWriteRecord;

/* Only the low 32 bits of index reach the allow-list and WriteMsr, so index 0x1000001A0 acts as
   MSR 0x1A0. */
typedef struct {
    u64 index;
    u64 value;
} MsrWriteRecord;

/* size is read only by the range request, where it must be a multiple of 4 no larger than
   PELMIX_MAX_SMN_RANGE_BYTES. */
typedef struct {
    u32 bus, device, function, indexRegister, dataRegister, address, size;
} SmnRecord;

/* size counts the header in front of the table, so the table itself gets size - 8 bytes of the
   buffer. */
typedef struct {
    u32 pciBus, tableIndex, size;
} PmTableRecord;

/* size may not exceed MCHBAR_WINDOW_SIZE; the bytes read are copied back over the record. */
typedef struct {
    u32 offset, size;
} MchbarRecord;

/* Reply of the timer requests: u64 count, u32 frequency in Hz, u32 the driver leaves 0. */
#define TIMER_REPLY_BYTES 16u
#define TIMER_REPLY_COUNT 0u
#define TIMER_REPLY_FREQUENCY 8u

/* A measured count above 999999999 / rate is not a plausible bus clock. */
#define BASE_CLOCK_COUNT_BUDGET 999999999u

/* GetBaseClock answers these counts when the measurement could not run (Misc.h names the
 * first two). */
#define BASE_CLOCK_NO_PM_PORT 3u

/* One-shot flags of the base-clock failure messages, indexed by failure count - 1. */
static bool baseClockMessagePending[3] = { true, true, true };

/* Entry i belongs to failure count i + 1, so this order must follow the counts GetBaseClock
   returns. */
static const char *const baseClockMessages[3] = {
    PELMIX_KERN_DEBUG "pelmix: CalcBaseClk - PM Timer was not detected.\n",
    PELMIX_KERN_DEBUG "pelmix: CalcBaseClk - APIC could not be located.\n",
    PELMIX_KERN_DEBUG "pelmix: CalcBaseClk - Could not acquire PM Timer port.\n",
};

void ResetBaseClockMessages(void)
{
    u32 i;

    for (i = 0; i < 3; i++)
        baseClockMessagePending[i] = true;
}

/* A nonzero result of the glue copy is passed up unchanged as the request's status, which ends the
   handler before any service runs. */
static u32 copyIn(void *to, const void *user, u32 count)
{
    return (u32)pelmix_copy_from_user(to, user, count);
}

/* Handlers return this as their final status, so a failed copy-out fails the request even after
   the hardware read worked. */
static u32 copyOut(void *user, const void *from, u32 count)
{
    return (u32)pelmix_copy_to_user(user, from, count);
}

/* A zeroed kernel buffer, so that no stale kernel memory reaches user space. */
static u8 *allocZeroed(u32 count)
{
    u8 *buffer = pelmix_kmalloc(count);

    if (buffer)
        pelmix_memset(buffer, 0, count);
    return buffer;
}

/* The record is one u64: the MSR index in its low 32 bits on input, the MSR value on output.
   Example: 0x1000001A0 is checked and read as 0x1A0. */
u32 ioctl_read_msr(void *user)
{
    u64 record;
    u64 value = 0;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    if (!IsMsrAccessAllowed((u32)record, MSR_ACCESS_READ)) {
        PELMIX_LOG("ReadMSR 0x%08llX ACCESS DENIED\n", (unsigned long long)record);
        return PELMIX_ACCESS_DENIED;
    }
    /* The Linux glue answers -EIO for an MSR that faults, which the cast turns into a nonzero
       status. */
    status = (u32)ReadMsr((u32)record, &value);
    if (status)
        return status;
    return copyOut(user, &value, sizeof(value));
}

u32 ioctl_write_msr(void *user)
{
    MsrWriteRecord record;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    if (!IsMsrAccessAllowed((u32)record.index, MSR_ACCESS_WRITE)) {
        PELMIX_LOG("WriteMSR 0x%08llX ACCESS DENIED\n", (unsigned long long)record.index);
        return PELMIX_ACCESS_DENIED;
    }
    return (u32)WriteMsr((u32)record.index, record.value);
}

u32 ioctl_read_pci(void *user)
{
    PciRecord record;
    u32 value = 0;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    status = ReadPhysicalPCI(record.bus, record.device, record.function, record.offset, &value);
    if (status)
        return status;
    return copyOut(user, &value, sizeof(value));
}

u32 ioctl_write_pci(void *user)
{
    PciWriteRecord record;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    return WritePhysicalPCI(record.bus, record.device, record.function, record.offset,
                            record.value);
}

/* devfn packs device into bits 7..3 and function into bits 2..0: device 0x1F, function 3 gives
   0xFB. Device 32 wraps to 0 because of the mask. */
u32 ioctl_pci_exist(void *user)
{
    PciRecord record;
    u32 state;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    state = pelmix_pci_device_exists((u8)(record.bus & 0xFF),
                                     (u8)(((record.device << 3) & 0xFF) | (record.function & 7)));
    return copyOut(user, &state, sizeof(state));
}

u32 ioctl_get_driver_version(void *user)
{
    u32 version = PELMIX_DRIVER_VERSION;

    return copyOut(user, &version, sizeof(version));
}

/* Measures at rate with one retry when the first count is implausible, answering 0 on every
   failure. Example: rate 10 gives limit 99999999; a count of 100000000 is measured again and, if
   still that high, answered as 0. */
static u32 baseClockAnswer(u32 rate)
{
    u32 limit = BASE_CLOCK_COUNT_BUDGET / rate;
    u32 count;

    /* A rate above 999999999 leaves limit 0 and answers 0 without measuring. */
    if (limit == 0)
        return 0;
    count = GetBaseClock(rate);
    if (count > limit)
        count = GetBaseClock(rate);
    if (count > limit)
        return 0;
    /* Counts 1 to 3 are failure codes, not measurements. This test follows the limit test, so when
       limit is below the code the answer is 0 with no message. */
    if (count >= BASE_CLOCK_NO_PM_TIMER && count <= BASE_CLOCK_NO_PM_PORT) {
        /* The flag is cleared before printing, so a repeating failure logs once until
           ResetBaseClockMessages runs. */
        if (baseClockMessagePending[count - 1]) {
            baseClockMessagePending[count - 1] = false;
            pelmix_printf("%s", baseClockMessages[count - 1]);
        }
        return 0;
    }
    return count;
}

u32 ioctl_get_base_clock(void *user)
{
    u32 rate;
    u32 answer;
    u32 status = copyIn(&rate, user, sizeof(rate));

    if (status)
        return status;
    /* Rejected here because baseClockAnswer divides by rate. */
    if (rate == 0)
        return PELMIX_EINVAL;
    answer = baseClockAnswer(rate);
    return copyOut(user, &answer, sizeof(answer));
}

/* On a false read nothing is copied out and the request fails with PELMIX_UNSUCCESSFUL. Copying
   the fields one by one into a zeroed array keeps the reply layout independent of TimerValue's. */
static u32 timerReply(void *user, bool (*read)(TimerValue *))
{
    TimerValue reading;
    u8 reply[TIMER_REPLY_BYTES];

    pelmix_memset(&reading, 0, sizeof(reading));
    if (!read(&reading))
        return PELMIX_UNSUCCESSFUL;
    pelmix_memset(reply, 0, sizeof(reply));
    pelmix_memcpy(reply + TIMER_REPLY_COUNT, &reading.count, sizeof(reading.count));
    pelmix_memcpy(reply + TIMER_REPLY_FREQUENCY, &reading.frequency, sizeof(reading.frequency));
    return copyOut(user, reply, sizeof(reply));
}

u32 ioctl_read_pm_timer(void *user)
{
    return timerReply(user, ReadPmTimerValue);
}

u32 ioctl_read_hpet_timer(void *user)
{
    return timerReply(user, ReadHpetTimerValue);
}

u32 ioctl_intel_init_alt_frequency_counter(void *user)
{
    (void)user;
    return IntelInitiateAlternateFreqCounter();
}

u32 ioctl_intel_set_limit_max_cpuid(void *user)
{
    u32 limit;
    u32 status = copyIn(&limit, user, sizeof(limit));

    if (status)
        return status;
    /* Any nonzero u32 sets the limit bit; 0 clears it. */
    return IntelSetLimitMaxCpuid(limit != 0);
}

u32 ioctl_intel_read_oc_mailbox(void *user)
{
    /* Bytes 0 to 2 carry command, param1 and param2; bytes 3 to 7 are read but unused. The 8-byte
       mailbox reply overwrites the record. */
    u8 record[8];
    u64 reply = 0;
    u32 status = copyIn(record, user, sizeof(record));

    if (status)
        return status;
    status = IntelReadOverclockingMailbox(record[0], record[1], record[2], &reply);
    if (status)
        return status;
    return copyOut(user, &reply, sizeof(reply));
}

u32 ioctl_intel_read_mchbar(void *user)
{
    MchbarRecord record;
    u8 *buffer;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    /* The bound comes before allocation, so a request cannot make the driver allocate more than
       one window. */
    if (record.size > MCHBAR_WINDOW_SIZE)
        return PELMIX_INVALID_SIZE;
    buffer = allocZeroed(record.size);
    if (!buffer)
        return PELMIX_ENOMEM;
    status = IntelReadMchbar(record.offset, buffer, record.size);
    if (status == PELMIX_SUCCESS)
        status = copyOut(user, buffer, record.size);
    pelmix_kfree(buffer);
    return status;
}

/* The record's first u32 is the capacity. On success the table overwrites the record; when it does
   not fit, only its needed length is written there and the request still fails. Example: capacity
   0x100 and a 0x130-byte table return 0x130 with PELMIX_BUFFER_TOO_SMALL. */
u32 ioctl_read_imps(void *user)
{
    u32 capacity;
    u32 length = 0;
    u8 *buffer;
    u32 status = copyIn(&capacity, user, sizeof(capacity));

    if (status)
        return status;
    if (capacity > PELMIX_MAX_IMPS_BYTES)
        return PELMIX_INVALID_SIZE;
    buffer = allocZeroed(capacity);
    if (!buffer)
        return PELMIX_ENOMEM;
    status = ReadImpsEntries(buffer, capacity, &length);
    if (status == PELMIX_SUCCESS && length > capacity)
        status = PELMIX_BUFFER_TOO_SMALL; /* never copy past what was allocated */
    /* The copy-out status is dropped here so the request keeps PELMIX_BUFFER_TOO_SMALL. */
    if (status == PELMIX_BUFFER_TOO_SMALL)
        copyOut(user, &length, sizeof(length));
    else if (status == PELMIX_SUCCESS)
        status = copyOut(user, buffer, length);
    pelmix_kfree(buffer);
    return status;
}

u32 ioctl_read_pci_device_registers(void *user)
{
    PciRecord record;
    u32 status;
    /* The buffer is allocated before the record is read, so every later failure must still reach
       the kfree. */
    u8 *buffer = allocZeroed(PELMIX_PCI_CONFIG_BYTES);

    if (!buffer)
        return PELMIX_ENOMEM;
    status = copyIn(&record, user, sizeof(record));
    /* The registers are written as u32s into the buffer and all 4096 bytes are copied back over
       the record. */
    if (status == PELMIX_SUCCESS)
        status = ReadPhysicalPCIDeviceRegisters(record.bus, record.device, record.function,
                                                (u32 *)buffer);
    if (status == PELMIX_SUCCESS)
        status = copyOut(user, buffer, PELMIX_PCI_CONFIG_BYTES);
    pelmix_kfree(buffer);
    return status;
}

u32 ioctl_amd_read_smn(void *user)
{
    SmnRecord record;
    u32 value = 0;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    /* record.size plays no part in this single read; the u32 result overwrites the record's first
       field. */
    status = AmdReadSmn(record.bus, record.device, record.function, record.indexRegister,
                        record.dataRegister, record.address, &value);
    if (status)
        return status;
    return copyOut(user, &value, sizeof(value));
}

u32 ioctl_amd_read_smn_range(void *user)
{
    SmnRecord record;
    u8 *buffer;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    /* Example: size 0x100 passes, size 6 fails the multiple-of-4 test and 0x10004 fails the bound. */
    if (record.size % 4 != 0 || record.size > PELMIX_MAX_SMN_RANGE_BYTES)
        return PELMIX_INVALID_SIZE;
    buffer = allocZeroed(record.size);
    if (!buffer)
        return PELMIX_ENOMEM;
    status = AmdReadSmnRange(record.bus, record.device, record.function, record.size,
                             record.indexRegister, record.dataRegister, record.address, buffer);
    if (status == PELMIX_SUCCESS)
        status = copyOut(user, buffer, record.size);
    pelmix_kfree(buffer);
    return status;
}

u32 ioctl_amd_read_pm_tables(void *user)
{
    PmTableRecord record;
    u8 *buffer;
    u32 status = copyIn(&record, user, sizeof(record));

    if (status)
        return status;
    /* The lower bound keeps size - 8 from wrapping. Example: size 0x1008 gives the table 0x1000
       bytes at offset 8, while AmdReadPmTable fills the two header u32s at 0 and 4. */
    if (record.size < PELMIX_PM_TABLE_HEADER_BYTES || record.size > PELMIX_MAX_PM_TABLE_BYTES)
        return PELMIX_INVALID_SIZE;
    buffer = allocZeroed(record.size);
    if (!buffer)
        return PELMIX_ENOMEM;
    status = AmdReadPmTable(record.pciBus, record.tableIndex,
                                buffer + PELMIX_PM_TABLE_HEADER_BYTES,
                                record.size - PELMIX_PM_TABLE_HEADER_BYTES, (u32 *)buffer,
                                (u32 *)(buffer + 4));
    /* A request too small for the table still gets the header: table size and version. */
    if (status == PELMIX_BUFFER_TOO_SMALL)
        status = copyOut(user, buffer, PELMIX_PM_TABLE_HEADER_BYTES);
    else if (status == PELMIX_SUCCESS)
        status = copyOut(user, buffer, record.size);
    pelmix_kfree(buffer);
    return status;
}

/* Maps each request code to its handler; a new request needs a row here, and a code listed twice
   reaches only its first row. */
static const struct {
    u32 code;
    u32 (*handler)(void *user);
} dispatchTable[] = {
    { PELMIX_IOCTL_READ_MSR, ioctl_read_msr },
    { PELMIX_IOCTL_WRITE_MSR, ioctl_write_msr },
    { PELMIX_IOCTL_READ_PCI, ioctl_read_pci },
    { PELMIX_IOCTL_WRITE_PCI, ioctl_write_pci },
    { PELMIX_IOCTL_PCI_EXISTS, ioctl_pci_exist },
    { PELMIX_IOCTL_DRIVER_VERSION, ioctl_get_driver_version },
    { PELMIX_IOCTL_BASE_CLOCK, ioctl_get_base_clock },
    { PELMIX_IOCTL_READ_PM_TIMER, ioctl_read_pm_timer },
    { PELMIX_IOCTL_READ_HPET, ioctl_read_hpet_timer },
    { PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, ioctl_intel_init_alt_frequency_counter },
    { PELMIX_IOCTL_LIMIT_MAX_CPUID, ioctl_intel_set_limit_max_cpuid },
    { PELMIX_IOCTL_OC_MAILBOX, ioctl_intel_read_oc_mailbox },
    { PELMIX_IOCTL_READ_IMPS, ioctl_read_imps },
    { PELMIX_IOCTL_PCI_DEVICE_REGISTERS, ioctl_read_pci_device_registers },
    { PELMIX_IOCTL_AMD_READ_SMN, ioctl_amd_read_smn },
    { PELMIX_IOCTL_AMD_READ_SMN_RANGE, ioctl_amd_read_smn_range },
    { PELMIX_IOCTL_AMD_READ_PM_TABLE, ioctl_amd_read_pm_tables },
    { PELMIX_IOCTL_READ_MCHBAR, ioctl_intel_read_mchbar },
};

/* Linear search of dispatchTable; user_record goes to the handler untouched. */
u32 pelmix_dispatch(u32 code, void *user_record)
{
    u32 i;

    for (i = 0; i < sizeof(dispatchTable) / sizeof(dispatchTable[0]); i++) {
        if (dispatchTable[i].code == code)
            return dispatchTable[i].handler(user_record);
    }
    return PELMIX_NOT_SUPPORTED;
}
