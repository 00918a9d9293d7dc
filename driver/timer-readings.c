/* Readings of the ACPI PM timer and the HPET main counter. */
#include "Misc.h"
#include "pelmix_log.h"

/* Fills a TimerValue with a count and its frequency, from one 32-bit read of the PM timer port or
   from the HPET register block. Each returns false when load found no timer (port or base 0) or
   the read fails. */
bool ReadPmTimerValue(TimerValue *reading)
{
    u32 count = 0;
    int status;

    if (reading == NULL || ulPMTmrPort == 0)
        return false;
    status = ReadPhysicalPort32(ulPMTmrPort, &count);
    /* Not masked: the client keeps the timer's 24 bits itself. */
    reading->count = count;
    reading->frequency = PM_TIMER_FREQUENCY;
    PELMIX_LOG("ReadPmTimerValue, PM = 0x%08X. ret = %d", count, status);
    return status == 0;
}

bool ReadHpetTimerValue(TimerValue *reading)
{
    HpetRegisters *block;
    bool read;

    if (reading == NULL || hpetTimer.base == 0)
        return false;
    /* The whole block is read into kernel memory, and the counter is taken from that copy. */
    block = (HpetRegisters *)pelmix_kmalloc(HPET_BLOCK_SIZE);
    if (block == NULL)
        return false;
    read = ReadMemorySpace(hpetTimer.base, block, HPET_BLOCK_SIZE) == 0;
    if (read) {
        reading->count = block->counter;
        reading->frequency = hpetTimer.frequency;
        PELMIX_LOG("ReadHpetTimerValue, HPET = 0x%016llX.", (unsigned long long)block->counter);
    }
    pelmix_kfree(block);
    return read;
}
