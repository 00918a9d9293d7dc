/* The base clock: how many APIC timer input (bus) clock ticks fit in one measurement window,
 * measured by letting the local APIC timer run down against the ACPI PM timer. */
#include "Misc.h"
#include "cpu-vendor.h"
#include "local-apic.h"
#include "pelmix_glue.h"
#include "pelmix_log.h"

#define PM_TIMER_MASK 0xFFFFFFu /* the 24 bits every PM timer has */
#define APIC_COUNT_RUNNING_FROM 0xFFFFFFFFu
#define SCALE 1000000ull

/* Access to the timer registers of one local APIC, whichever way they are reached. A read
 * that fails gives fallback. */
struct ApicTimerAccess {
    u64 (*read)(void *context, u32 xapicOffset, u32 x2apicMsr, u64 fallback);
    void (*write)(void *context, u32 xapicOffset, u32 x2apicMsr, u64 value);
    void *context;
    bool x2apic; /* selects the 64-bit log formats */
};

/* Register values and the result of one run-down. */
struct ApicRunDown {
    u64 divideConfig;
    u64 divider;
    u64 lvt;
    u64 initial;
    u64 apicStart;
    u64 apicEnd;
    u32 result;
};

u64 RetrieveAPICAddress(void)
{
    u64 value = 0;

    PELMIX_LOG("misc %d", 297);
    if (ReadMsr(MSR_IA32_APIC_BASE, &value) != 0)
        return 0;
    return (value & APIC_BASE_ADDRESS_HIGH_MASK) | (value & APIC_BASE_ADDRESS_LOW_MASK);
}

/* The divide configuration's field, folded to 0..7: 0..6 divide by 2 << d, 7 by 1. */
static u64 apicDivideCode(u64 divideConfig)
{
    u64 d = divideConfig & APIC_DIVIDE_FIELD_MASK;
    if (d & APIC_DIVIDE_HIGH_BIT)
        d = (d | 4) & 7;
    return d;
}

static u64 apicDividerFromCode(u64 code)
{
    return code > 6 ? 1 : 2ull << code;
}

static u32 readPmTicks(u32 port)
{
    u32 value = 0;
    ReadPhysicalPort32(port, &value);
    return value & PM_TIMER_MASK;
}

static u64 readCurrentCount(const struct ApicTimerAccess *apic)
{
    return apic->read(apic->context, APIC_TIMER_CURRENT_COUNT, MSR_X2APIC_TIMER_CURRENT_COUNT, 0);
}

static void logDivider(const struct ApicTimerAccess *apic, const struct ApicRunDown *run)
{
    if (apic->x2apic) {
        PELMIX_LOG("ulReadback:\t0x%016llX", (unsigned long long)run->divideConfig);
        PELMIX_LOG("ulDiv:\t0x%016llX", (unsigned long long)run->divider);
    } else {
        PELMIX_LOG("ulReadback:\t0x%08X", (u32)run->divideConfig);
        PELMIX_LOG("ulDiv:\t0x%08X", (u32)run->divider);
    }
}

static void logRunDown(const struct ApicTimerAccess *apic, const struct ApicRunDown *run)
{
    if (apic->x2apic) {
        PELMIX_LOG("ulApicInit:\t0x%016llX", (unsigned long long)run->initial);
        PELMIX_LOG("ulAPICStart:\t0x%016llX", (unsigned long long)run->apicStart);
        PELMIX_LOG("ulAPICEnd:\t0x%016llX", (unsigned long long)run->apicEnd);
        PELMIX_LOG("ulRet:\t\t0x%016llX", (unsigned long long)run->result);
        PELMIX_LOG("ulDiv:\t\t0x%016llX", (unsigned long long)run->divider);
        PELMIX_LOG("ulOldLVT:\t\t0x%016llX", (unsigned long long)run->lvt);
    } else {
        PELMIX_LOG("ulApicInit:\t0x%08X", (u32)run->initial);
        PELMIX_LOG("ulAPICStart:\t0x%08X", (u32)run->apicStart);
        PELMIX_LOG("ulAPICEnd:\t0x%08X", (u32)run->apicEnd);
        PELMIX_LOG("ulRet:\t\t0x%08X", run->result);
        PELMIX_LOG("ulDiv:\t\t0x%08X", (u32)run->divider);
        PELMIX_LOG("ulOldLVT:\t\t0x%08X", (u32)run->lvt);
    }
}

/* The run-down is a busy wait with local interrupts off: the operating system's timer
 * interrupt would otherwise re-arm a one-shot timer it owns in the middle of the window.
 * So the wait is bounded (10 ms); the result is scaled to one window anyway. */
#define RUN_DOWN_LIMIT_PM_TICKS (PM_TIMER_FREQUENCY / 100)
/* A timer the operating system owns may read 0 (between two of its events) or run out soon
 * after the start. Then the run-down is tried again, up to this many times in all: with
 * interrupts back on, the operating system's interrupt re-arms the timer at once (after an
 * idle 0, a short sleep gives it the time). A run shorter than a quarter of the wait counts
 * as too short while tries are left; the longest try counts. */
#define RUN_DOWN_TRIES 3

/* The APIC count and the PM timer read back to back: one point in time. */
struct TimerPair {
    u32 pm;
    u64 count;
};

/* One body for every pair (never inlined), so that warming it up warms up every pair. */
static __attribute__((__noinline__)) struct TimerPair readPair(const struct ApicTimerAccess *apic, u32 port)
{
    struct TimerPair pair;
    pair.pm = readPmTicks(port);
    pair.count = readCurrentCount(apic);
    return pair;
}

static u32 pmTicksBetween(const struct TimerPair *from, const struct TimerPair *to)
{
    return (to->pm - from->pm) & PM_TIMER_MASK;
}

/* Watches the timer from start until limit PM ticks have passed or the timer runs out; the
 * end is the last pair in which it still counted (a timer at 0 may have stopped anywhere
 * since the pair before). Returns whether it ran out. */
static bool watchRunDown(const struct ApicTimerAccess *apic, u32 port, u32 limit,
                         const struct TimerPair *start, struct TimerPair *end)
{
    *end = *start;
    if (start->count == 0)
        return true;
    for (;;) {
        struct TimerPair now = readPair(apic, port);
        if (now.count == 0)
            return true;
        *end = now;
        if (pmTicksBetween(start, &now) >= limit)
            return false;
    }
}

/* Lets the APIC timer run while the PM timer advances by one window (at most the run-down
 * limit), or until the timer runs out, and scales the ticks it ran down to exactly one
 * window. */
static void runDown(const struct ApicTimerAccess *apic, u32 port, u32 rate, struct ApicRunDown *run)
{
    /* A rate of 0 has no window; it measures nothing and gives 0. */
    u32 window = rate != 0 ? PM_TIMER_FREQUENCY / rate : 0;
    u32 limit = window < RUN_DOWN_LIMIT_PM_TICKS ? window : RUN_DOWN_LIMIT_PM_TICKS;
    struct TimerPair start;
    struct TimerPair end;
    u32 pmElapsed;
    int attempt;

    PELMIX_LOG("It's Win8+!");
    run->divideConfig = apicDivideCode(apic->read(apic->context, APIC_TIMER_DIVIDE_CONFIG,
                                                  MSR_X2APIC_TIMER_DIVIDE_CONFIG, APIC_DIVIDE_BY_1));
    run->divider = apicDividerFromCode(run->divideConfig);
    logDivider(apic, run);

    run->lvt = apic->read(apic->context, APIC_LVT_TIMER, MSR_X2APIC_LVT_TIMER, 0);
    /* A masked timer is idle and may be started; an unmasked one belongs to the
     * operating system and is only watched. */
    if (run->lvt & APIC_LVT_MASKED)
        apic->write(apic->context, APIC_TIMER_INITIAL_COUNT, MSR_X2APIC_TIMER_INITIAL_COUNT,
                    APIC_COUNT_RUNNING_FROM);

    for (attempt = 1;; attempt++) {
        struct TimerPair tryStart;
        struct TimerPair tryEnd;
        u64 interrupts = pelmix_irq_save();
        bool ranOut;
        /* The start pair is read twice: the first read warms readPair up (caches; under
         * emulation, the translation of its code), so that the second one's two reads
         * follow each other as closely as every later pair's. */
        readPair(apic, port);
        tryStart = readPair(apic, port);
        ranOut = watchRunDown(apic, port, limit, &tryStart, &tryEnd);
        pelmix_irq_restore(interrupts);
        if (attempt == 1 || pmTicksBetween(&tryStart, &tryEnd) > pmTicksBetween(&start, &end)) {
            start = tryStart;
            end = tryEnd;
        }
        if (!ranOut || attempt == RUN_DOWN_TRIES || pmTicksBetween(&start, &end) >= limit / 4)
            break;
        if (tryStart.count == 0)
            pelmix_usleep(500, 750);
    }

    run->initial = apic->read(apic->context, APIC_TIMER_INITIAL_COUNT, MSR_X2APIC_TIMER_INITIAL_COUNT, 0);
    run->apicStart = start.count;
    run->apicEnd = end.count;
    pmElapsed = pmTicksBetween(&start, &end);

    run->result = 0;
    if (run->apicStart > run->apicEnd) {
        u64 scaledElapsed;
        PELMIX_LOG("ulAPICStart > ulAPICEnd");
        scaledElapsed = window != 0 ? (u64)pmElapsed * SCALE / window : 0;
        if (scaledElapsed != 0)
            run->result = (u32)(run->divider * (run->apicStart - run->apicEnd) * SCALE / scaledElapsed);
    }
}

/* ---- xAPIC: the timer registers behind a mapping from offset 0x300 of the APIC page ---- */

static u64 mmioRead(void *context, u32 xapicOffset, u32 x2apicMsr, u64 fallback)
{
    (void)x2apicMsr;
    (void)fallback;
    return pelmix_mmio_read32((u8 *)context + (xapicOffset - APIC_TIMER_WINDOW_OFFSET));
}

static void mmioWrite(void *context, u32 xapicOffset, u32 x2apicMsr, u64 value)
{
    (void)x2apicMsr;
    pelmix_mmio_write32((u8 *)context + (xapicOffset - APIC_TIMER_WINDOW_OFFSET), (u32)value);
}

u32 GetBaseClockLegacy(u32 rate)
{
    struct ApicTimerAccess access = {mmioRead, mmioWrite, NULL, false};
    struct ApicRunDown run;
    u32 port;
    u64 apicAddress;

    PELMIX_LOG("misc %d", 34);
    port = GetPMTimerPort();
    if (port == 0 || port == 0xFFFFFFFFu)
        return BASE_CLOCK_NO_PM_TIMER;
    apicAddress = RetrieveAPICAddress();
    PELMIX_LOG("APIC Address = 0x%016llX", (unsigned long long)apicAddress);
    if (apicAddress == 0)
        return BASE_CLOCK_NO_APIC;
    access.context = pelmix_ioremap_cache(apicAddress + APIC_TIMER_WINDOW_OFFSET, APIC_TIMER_WINDOW_SIZE);
    if (access.context == NULL)
        return BASE_CLOCK_NO_APIC;

    runDown(&access, port, rate, &run);
    pelmix_iounmap(access.context);
    logRunDown(&access, &run);
    return run.result;
}

/* ---- x2APIC: the same registers as MSRs ---- */

static u64 msrRead(void *context, u32 xapicOffset, u32 x2apicMsr, u64 fallback)
{
    u64 value = 0;
    (void)context;
    (void)xapicOffset;
    return ReadMsr(x2apicMsr, &value) == 0 ? value : fallback;
}

static void msrWrite(void *context, u32 xapicOffset, u32 x2apicMsr, u64 value)
{
    (void)context;
    (void)xapicOffset;
    WriteMsr(x2apicMsr, value);
}

u32 GetBaseClockX2Apic(u32 rate)
{
    struct ApicTimerAccess access = {msrRead, msrWrite, NULL, true};
    struct ApicRunDown run;
    u32 port;

    PELMIX_LOG("misc %d", 173);
    port = GetPMTimerPort();
    if (port == 0 || port == 0xFFFFFFFFu)
        return BASE_CLOCK_NO_PM_TIMER;
    runDown(&access, port, rate, &run);
    logRunDown(&access, &run);
    return run.result;
}

u32 GetBaseClock(u32 rate)
{
    return IsX2ApicEnabled() ? GetBaseClockX2Apic(rate) : GetBaseClockLegacy(rate);
}
