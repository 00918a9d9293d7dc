/* RDTSC and RDTSCP emulation through PR_SET_TSC. */
#include "tsc_trap.h"
#include "preload_stats.h"
#include "processors.h"
#include "sim_bridge.h"

#include <elf.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/auxv.h>
#include <sys/prctl.h>

#define TWO_BYTE_OPCODE 0x0F
#define RDTSC_OPCODE 0x31
#define RDTSC_LENGTH 2
#define RDTSCP_OPCODE_1 0x01
#define RDTSCP_OPCODE_2 0xF9
#define RDTSCP_LENGTH 3

/* The kernel's vDSO, whose clock_gettime reads the counter: its reads are the host's time. */
static uintptr_t vdsoStart;
static uintptr_t vdsoEnd;
static bool trapping;
/* Set while the library runs an RDTSC of its own, which is not the program's. */
static __thread bool priming;
/* Set once the thread has read the counter itself (the thread that loaded the library from the
 * start): only such threads are primed. A thread that never reads it, such as one that only
 * sleeps and makes driver requests, then takes no trap at all, as on a real machine, and its
 * stack holds no signal frame. */
static __thread bool readsCounter;

static void find_vdso(void)
{
    const Elf64_Ehdr *header = (const Elf64_Ehdr *)getauxval(AT_SYSINFO_EHDR);
    const Elf64_Phdr *segments;
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;

    if (header == NULL)
        return;
    segments = (const Elf64_Phdr *)((const char *)header + header->e_phoff);
    for (int i = 0; i < header->e_phnum; i++) {
        if (segments[i].p_type != PT_LOAD)
            continue;
        if (segments[i].p_vaddr < low)
            low = segments[i].p_vaddr;
        if (segments[i].p_vaddr + segments[i].p_memsz > high)
            high = segments[i].p_vaddr + segments[i].p_memsz;
    }
    if (high > low) {
        vdsoStart = (uintptr_t)header;
        vdsoEnd = vdsoStart + (uintptr_t)(high - low);
    }
}

/* The instruction's length, 0 when it is neither RDTSC nor RDTSCP. */
static int tsc_instruction_length(const unsigned char *ip, bool *withAux)
{
    if (ip[0] != TWO_BYTE_OPCODE)
        return 0;
    *withAux = ip[1] == RDTSCP_OPCODE_1 && ip[2] == RDTSCP_OPCODE_2;
    if (*withAux)
        return RDTSCP_LENGTH;
    return ip[1] == RDTSC_OPCODE ? RDTSC_LENGTH : 0;
}

/* The instruction itself: it traps while the trap is on. */
static uint64_t read_counter(bool withAux, unsigned *aux)
{
    unsigned low, high, processor = 0;

    if (withAux)
        __asm__ volatile("rdtscp" : "=a"(low), "=d"(high), "=c"(processor));
    else
        __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
    *aux = processor;
    return (uint64_t)high << 32 | low;
}

/* The host's counter, with the counter opened to this thread for one read: a costly switch,
 * which the clock calls of clock_calls.c spare the program's own clock reads. */
static uint64_t host_counter(bool withAux, unsigned *aux)
{
    uint64_t counter;

    prctl(PR_SET_TSC, PR_TSC_ENABLE, 0, 0, 0);
    counter = read_counter(withAux, aux);
    prctl(PR_SET_TSC, PR_TSC_SIGSEGV, 0, 0, 0);
    return counter;
}

bool tsc_trap_emulate(ucontext_t *uc)
{
    const unsigned char *ip = (const unsigned char *)uc->uc_mcontext.gregs[REG_RIP];
    bool withAux = false;
    int length = tsc_instruction_length(ip, &withAux);
    unsigned long long atNs;
    unsigned long long counter = 0;
    unsigned aux = 0;
    uint64_t span;

    if (length == 0)
        return false;
    /* The simulated counter is taken as it was on entry: the handler's own work, slower when
     * its code and data have gone cold, must not lengthen or shorten the program's intervals. */
    atNs = bridge_now_ns();
    span = preload_sim_begin();
    if (!priming) {
        preload_count_rdtsc();
        preload_sim_add_trap();
    }
    /* The vDSO turns the host's counter into the host's time; a processor without a counter
     * of its own shows the host's. */
    if ((uintptr_t)ip >= vdsoStart && (uintptr_t)ip < vdsoEnd) {
        counter = host_counter(withAux, &aux);
    } else {
        if (!priming)
            readsCounter = true;
        preload_take_pending_affinity();
        if (!bridge_rdtsc(atNs, &counter, &aux))
            counter = host_counter(withAux, &aux);
    }
    /* RDTSC writes the 32-bit halves into EDX:EAX (and RDTSCP TSC_AUX into ECX), clearing
     * the registers' upper halves. */
    uc->uc_mcontext.gregs[REG_RAX] = (uint32_t)counter;
    uc->uc_mcontext.gregs[REG_RDX] = (uint32_t)(counter >> 32);
    if (withAux)
        uc->uc_mcontext.gregs[REG_RCX] = aux;
    uc->uc_mcontext.gregs[REG_RIP] += length;
    preload_sim_end(span);
    return true;
}

bool tsc_trap_enable(void)
{
    if (!bridge_has_tsc())
        return false;
    find_vdso();
    if (prctl(PR_SET_TSC, PR_TSC_SIGSEGV, 0, 0, 0) != 0) {
        fprintf(stderr, "pelmix-preload: this host cannot trap RDTSC; programs see the host's "
                        "time-stamp counter, not the simulated machine's\n");
        return false;
    }
    trapping = true;
    readsCounter = true;
    tsc_trap_prime();
    return true;
}

void tsc_trap_prime(void)
{
    if (!trapping || priming || !readsCounter)
        return;
    priming = true;
    (void)read_counter(false, &(unsigned){0});
    priming = false;
}
