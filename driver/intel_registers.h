/* Intel registers used by the driver core's Intel services. */
#ifndef PELMIX_INTEL_REGISTERS_H
#define PELMIX_INTEL_REGISTERS_H

#define PCI_VENDOR_INTEL 0x8086u

/* Host bridge 0:0.0 configuration registers. */
#define HOST_BRIDGE_ID 0x00u           /* vendor id low 16 bits, device id high 16 bits */
#define HOST_BRIDGE_MCHBAR_LOW 0x48u
#define   MCHBAR_ENABLE 0x1u
#define   MCHBAR_UNENABLED_WINDOW_MASK 0xFFF00001u /* address bits 31..20 and the enable bit */
#define   MCHBAR_UNENABLED_WINDOW 0xFED00000u      /* a window at 0xFEDxxxxx, not enabled */
#define HOST_BRIDGE_MCHBAR_HIGH 0x4Cu
#define MCHBAR_BASE_MASK 0x3FFFFFE0000ull          /* bits 41..17 */

/* Overclocking mailbox. */
#define MSR_OC_MAILBOX 0x150u
#define   OC_MAILBOX_DATA_MASK 0xFFFFFFFFull
#define   OC_MAILBOX_COMMAND_SHIFT 32   /* on completion: the completion code */
#define   OC_MAILBOX_PARAM1_SHIFT 40
#define   OC_MAILBOX_PARAM2_SHIFT 48
#define   OC_MAILBOX_BUSY_SHIFT 56      /* the whole top byte; bit 63 is run/busy */
#define   OC_MAILBOX_RUN (1ull << 63)
#define OC_MAILBOX_IDLE_ATTEMPTS 20
#define OC_MAILBOX_REPLY_ATTEMPTS 10
#define OC_COMPLETION_SUCCESS 0x00u
#define OC_COMPLETION_1 0x01u
#define OC_COMPLETION_1F 0x1Fu

/* IA32_MISC_ENABLE. */
#define MSR_MISC_ENABLE 0x1A0u
#define   MISC_ENABLE_LIMIT_CPUID (1ull << 22)

/* Fixed-function performance counters. */
#define MSR_FIXED_CTR_CTRL 0x38Du
#define   FIXED_CTR1_CTR2_ALL_RINGS 0x330ull
#define MSR_PERF_GLOBAL_CTRL 0x38Fu
#define   GLOBAL_EN_FIXED_CTR1_CTR2 0x600000000ull /* bits 33 and 34 */

/* CPUID leaf 1 EAX thresholds. */
#define CPUID_SIGNATURE_ALT_FREQ_MIN 0x6F0u
#define CPUID_SIGNATURE_MISC_ENABLE_MIN 0x6E0u
#define CPUID_SIGNATURE_P4_FIRST 0xF00u /* NetBurst models without the limit bit */
#define CPUID_SIGNATURE_P4_LAST 0xF20u
#define CPUID_STEPPING_MASK 0xFu

#endif
