/* Local APIC timer registers: memory-mapped offsets (xAPIC) and MSR indices (x2APIC). */
#ifndef PELMIX_LOCAL_APIC_H
#define PELMIX_LOCAL_APIC_H

#define MSR_IA32_APIC_BASE 0x1Bu
#define   APIC_BASE_BSP (1ull << 8)
#define   APIC_BASE_X2APIC_ENABLE (1ull << 10)
#define   APIC_BASE_GLOBAL_ENABLE (1ull << 11)
#define   APIC_BASE_ADDRESS_LOW_MASK 0x00000000FFFFF000ull  /* bits 31..12 */
#define   APIC_BASE_ADDRESS_HIGH_MASK 0x0000FFFF00000000ull /* bits 47..32 */

/* xAPIC page offsets. */
#define APIC_LVT_TIMER 0x320u
#define   APIC_LVT_MASKED (1u << 16)
#define   APIC_LVT_TIMER_MODE_SHIFT 17
#define   APIC_LVT_TIMER_MODE_MASK (3u << 17)
#define   APIC_LVT_TIMER_PERIODIC (1u << 17)
#define APIC_TIMER_INITIAL_COUNT 0x380u
#define APIC_TIMER_CURRENT_COUNT 0x390u
#define APIC_TIMER_DIVIDE_CONFIG 0x3E0u
#define   APIC_DIVIDE_FIELD_MASK 0xBu /* bits 0, 1 and 3 */
#define   APIC_DIVIDE_HIGH_BIT 0x8u
#define   APIC_DIVIDE_BY_1 0xBu

/* The base clock maps the timer registers only: 256 bytes from 0x300. */
#define APIC_TIMER_WINDOW_OFFSET 0x300u
#define APIC_TIMER_WINDOW_SIZE 0x100u

/* x2APIC MSRs of the same registers. */
#define MSR_X2APIC_LVT_TIMER 0x832u
#define MSR_X2APIC_TIMER_INITIAL_COUNT 0x838u
#define MSR_X2APIC_TIMER_CURRENT_COUNT 0x839u
#define MSR_X2APIC_TIMER_DIVIDE_CONFIG 0x83Eu

#endif
