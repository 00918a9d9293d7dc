/* Processor vendor from CPUID leaf 0 and the x2APIC mode of the local APIC. */
#include "cpu-vendor.h"
#include "pelmix_log.h"

#define CPUID_LEAF_VENDOR 0u
#define CPUID_LEAF_FEATURES 1u
/* Leaf 1 bits tested by detectX2Apic: x2APIC support in ECX and MSR support in EDX; both must be
   set. */
#define   CPUID1_ECX_X2APIC (1u << 21)
#define   CPUID1_EDX_MSR (1u << 5)

#define MSR_APIC_BASE 0x1Bu
/* Both of these APIC base MSR bits must be set for x2APIC to count as on: enabled and in x2APIC
   mode. */
#define   APIC_BASE_X2APIC_MODE (1ull << 10)
#define   APIC_BASE_ENABLE (1ull << 11)

#define VENDOR_STRING_LENGTH 12

struct CpuVendorEntry {
    const char *name;
    u32 id;
};

static const struct CpuVendorEntry cpuVendorTable[] = {
    {"AuthenticAMD", CPU_VENDOR_AMD},
    {"GenuineIntel", CPU_VENDOR_INTEL},
    {"AMDisbetter!", CPU_VENDOR_AMD},
    {"CentaurHauls", CPU_VENDOR_CENTAUR},
    {"CyrixInstead", CPU_VENDOR_CYRIX},
    {"TransmetaCPU", CPU_VENDOR_TRANSMETA},
    {"GenuineTMx86", CPU_VENDOR_TRANSMETA},
    {"Geode by NSC", CPU_VENDOR_NSC},
    {"NexGenDriven", CPU_VENDOR_NEXGEN},
    {"RiseRiseRise", CPU_VENDOR_RISE},
    {"SiS SiS SiS ", CPU_VENDOR_SIS},
    {"UMC UMC UMC ", CPU_VENDOR_UMC},
    {"VIA VIA VIA ", CPU_VENDOR_VIA},
    {"Vortex86 SoC", CPU_VENDOR_VORTEX},
    {"KVMKVMKVM", CPU_VENDOR_KVM},
    {"Microsoft Hv", CPU_VENDOR_HYPERV},
    {"VMwareVMware", CPU_VENDOR_VMWARE},
    {"XenVMMXenVMM", CPU_VENDOR_XEN},
    {"HygonGenuine", CPU_VENDOR_HYGON},
};

/* Three-state cache for IsX2ApicEnabled, so CPUID and the MSR read run only while the state is
   unknown. */
#define X2APIC_UNKNOWN 0
#define X2APIC_OFF 1
#define X2APIC_ON 2

static u32 cpuVendor;
static int x2ApicState;

/* Writes the register's four bytes low byte first, so 0x44434241 becomes 0x41, 0x42, 0x43, 0x44 at
   to[0..3]. */
static void storeRegister(char *to, u32 value)
{
    int i;
    for (i = 0; i < 4; i++)
        to[i] = (char)((value >> (8 * i)) & 0xFF);
}

void initCpuVendor(void)
{
    u32 regs[4];
    char vendor[VENDOR_STRING_LENGTH + 1];
    u32 i;

    pelmix_cpuid(CPUID_LEAF_VENDOR, 0, regs);
    /* The string is EBX, EDX, ECX. */
    storeRegister(vendor, regs[1]);
    storeRegister(vendor + 4, regs[3]);
    storeRegister(vendor + 8, regs[2]);
    /* vendor holds the twelve register bytes plus this terminator, so it can be logged and
       compared as a string. */
    vendor[VENDOR_STRING_LENGTH] = '\0';
    PELMIX_LOG("Vendor = %s", vendor);

    /* The first matching entry wins; when none matches, cpuVendor keeps its earlier value (0 at
       load or after ResetCpuVendorState). strncmp stops at a terminator, so the nine-character
       entry matches a vendor string whose remaining bytes are zero. */
    for (i = 0; i < sizeof(cpuVendorTable) / sizeof(cpuVendorTable[0]); i++) {
        if (strncmp(vendor, cpuVendorTable[i].name, VENDOR_STRING_LENGTH) == 0) {
            cpuVendor = cpuVendorTable[i].id;
            PELMIX_LOG("Found vendor '%s' vendorId = %d", cpuVendorTable[i].name, (int)cpuVendor);
            break;
        }
    }
}

u32 GetCpuVendor(void)
{
    return cpuVendor;
}

static bool detectX2Apic(void)
{
    u32 regs[4];
    u64 apicBase = 0;

    pelmix_cpuid(CPUID_LEAF_VENDOR, 0, regs);
    /* Leaf 0 reports the highest standard leaf in EAX; below 1, leaf 1 cannot be read. */
    if (regs[0] < CPUID_LEAF_FEATURES)
        return false;
    pelmix_cpuid(CPUID_LEAF_FEATURES, 0, regs);
    if (!(regs[2] & CPUID1_ECX_X2APIC) || !(regs[3] & CPUID1_EDX_MSR))
        return false;
    /* A failed MSR read counts as x2APIC off. */
    if (ReadMsr(MSR_APIC_BASE, &apicBase) != 0)
        return false;
    return (apicBase & (APIC_BASE_X2APIC_MODE | APIC_BASE_ENABLE)) ==
           (APIC_BASE_X2APIC_MODE | APIC_BASE_ENABLE);
}

bool IsX2ApicEnabled(void)
{
    if (x2ApicState == X2APIC_UNKNOWN)
        x2ApicState = detectX2Apic() ? X2APIC_ON : X2APIC_OFF;
    return x2ApicState == X2APIC_ON;
}

void ResetCpuVendorState(void)
{
    cpuVendor = CPU_VENDOR_UNKNOWN;
    x2ApicState = X2APIC_UNKNOWN;
}
