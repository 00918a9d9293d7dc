/* Processor vendor of the executing machine and the local APIC mode. */
#ifndef PELMIX_CPU_VENDOR_H
#define PELMIX_CPU_VENDOR_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Vendor ids, from the CPUID leaf 0 vendor string; 0 when the string is none of these. */
#define CPU_VENDOR_UNKNOWN 0u
#define CPU_VENDOR_AMD 1u
#define CPU_VENDOR_CENTAUR 2u
#define CPU_VENDOR_CYRIX 3u
#define CPU_VENDOR_INTEL 4u
#define CPU_VENDOR_TRANSMETA 5u
#define CPU_VENDOR_NSC 6u
#define CPU_VENDOR_NEXGEN 7u
#define CPU_VENDOR_RISE 8u
#define CPU_VENDOR_SIS 9u
#define CPU_VENDOR_UMC 10u
#define CPU_VENDOR_VIA 11u
#define CPU_VENDOR_VORTEX 12u
#define CPU_VENDOR_KVM 13u
#define CPU_VENDOR_HYPERV 14u
#define CPU_VENDOR_VMWARE 15u
#define CPU_VENDOR_XEN 16u
#define CPU_VENDOR_HYGON 17u

/* Reads the vendor string on the executing processor and looks it up; logs both. */
void initCpuVendor(void);
/* The vendor id found by initCpuVendor (0 before it ran or for an unknown vendor). */
u32 GetCpuVendor(void);

/* True when the local APIC runs in x2APIC mode; computed on the first call only. */
bool IsX2ApicEnabled(void);

/* Forgets the vendor and the x2APIC answer, as unloading and loading the module would. */
void ResetCpuVendorState(void);

#ifdef __cplusplus
}
#endif

#endif
