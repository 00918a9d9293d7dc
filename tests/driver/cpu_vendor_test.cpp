// Vendor detection from CPUID leaf 0 and the x2APIC mode answer.
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;
using coretest::Logged;

// Builds a one-processor machine that differs between cases only in the quoted vendor string it
// reports through CPUID leaf 0.
std::string MachineWithVendor(const std::string& vendor) {
    return "cpus 1\ncpuid 0 = 1 0 0 0\nvendor \"" + vendor + "\"\n";
}

TEST_F(CoreTest, VendorStringsMapToTheirIds) {
    struct Case {
        const char* vendor;
        u32 id;
    } cases[] = {
        {"AuthenticAMD", CPU_VENDOR_AMD},   {"GenuineIntel", CPU_VENDOR_INTEL},
        {"AMDisbetter!", CPU_VENDOR_AMD},   {"CentaurHauls", CPU_VENDOR_CENTAUR},
        {"CyrixInstead", CPU_VENDOR_CYRIX}, {"TransmetaCPU", CPU_VENDOR_TRANSMETA},
        {"GenuineTMx86", CPU_VENDOR_TRANSMETA}, {"Geode by NSC", CPU_VENDOR_NSC},
        {"NexGenDriven", CPU_VENDOR_NEXGEN}, {"RiseRiseRise", CPU_VENDOR_RISE},
        {"SiS SiS SiS ", CPU_VENDOR_SIS},   {"UMC UMC UMC ", CPU_VENDOR_UMC},
        {"VIA VIA VIA ", CPU_VENDOR_VIA},   {"Vortex86 SoC", CPU_VENDOR_VORTEX},
        {"KVMKVMKVM", CPU_VENDOR_KVM},      {"Microsoft Hv", CPU_VENDOR_HYPERV},
        {"VMwareVMware", CPU_VENDOR_VMWARE}, {"XenVMMXenVMM", CPU_VENDOR_XEN},
        {"HygonGenuine", CPU_VENDOR_HYGON}, {"GenuineIotel", CPU_VENDOR_UNKNOWN},
        {"", CPU_VENDOR_UNKNOWN},
    };
    // Each case reloads the machine, which resets the vendor state, so one detection cannot carry
    // over into the next. A one-letter near miss ("GenuineIotel") and an empty string must both
    // end as unknown.
    for (const Case& c : cases) {
        LoadMachine(MachineWithVendor(c.vendor));
        initCpuVendor();
        EXPECT_EQ(GetCpuVendor(), c.id) << c.vendor;
    }
}

TEST_F(CoreTest, VendorDetectionLogsTheStringAndTheMatch) {
    LoadMachine("intel-desktop");
    initCpuVendor();
    EXPECT_TRUE(Logged("Vendor = GenuineIntel"));
    EXPECT_TRUE(Logged("Found vendor 'GenuineIntel' vendorId = 4"));

    LoadMachine(MachineWithVendor("GenuineIotel"));
    initCpuVendor();
    EXPECT_TRUE(Logged("Vendor = GenuineIotel"));
    // An unmatched string logs only its "Vendor =" line. The count covers this detection alone
    // because LoadMachine cleared the log.
    EXPECT_EQ(coretest::CoreLines().size(), 1u);  // no match line
}

TEST_F(CoreTest, X2ApicNeedsCpuidSupportAndBothEnableBits) {
    // Leaf 1 sets the x2APIC flag (ECX bit 21, 0x00200000) and MSR support (EDX bit 5, 0x20). The
    // MSR 0x1B values below differ only in bit 10 (x2APIC enable) and bit 11 (APIC enable): 0xC00
    // has both, 0x800 only bit 11, and 0x400 only bit 10.
    const std::string x2apicCpu = "cpus 1\ncpuid 0 = 1 0 0 0\ncpuid 1 = 0x906EA 0 0x00200000 0x20\n";
    struct Case {
        const char* name;
        std::string machine;
        bool expected;
    } cases[] = {
        {"x2APIC enabled", x2apicCpu + "msr 0x1B 0xFEE00C00\n", true},
        {"xAPIC only (bit 10 clear)", x2apicCpu + "msr 0x1B 0xFEE00800\n", false},
        {"APIC disabled (bit 11 clear)", x2apicCpu + "msr 0x1B 0xFEE00400\n", false},
        {"no CPUID x2APIC flag", "cpus 1\ncpuid 0 = 1 0 0 0\ncpuid 1 = 0 0 0 0x20\nmsr 0x1B 0xFEE00C00\n", false},
        {"no MSR support", "cpus 1\ncpuid 0 = 1 0 0 0\ncpuid 1 = 0 0 0x00200000 0\nmsr 0x1B 0xFEE00C00\n", false},
        {"no leaf 1", "cpus 1\ncpuid 0 = 0 0 0 0\ncpuid 1 = 0 0 0x00200000 0x20\nmsr 0x1B 0xFEE00C00\n", false},
        {"APIC base MSR unreadable", x2apicCpu, false},
        {"intel-desktop", "intel-desktop", true},
        {"core2-duo", "core2-duo", false},
    };
    // The case with no MSR 0x1B in its description expects false, so a failed read of the base MSR
    // must count as disabled.
    for (const Case& c : cases) {
        LoadMachine(c.machine);
        EXPECT_EQ(IsX2ApicEnabled(), c.expected) << c.name;
    }
}

TEST_F(CoreTest, X2ApicAnswerIsComputedOnce) {
    LoadMachine("intel-desktop");
    ASSERT_TRUE(IsX2ApicEnabled());
    // 0xFEE00900 clears bit 10, so a fresh check would answer false. The true that follows shows
    // the first answer is kept until ResetCpuVendorState clears it.
    ASSERT_TRUE(sim::SetMsr(0, 0x1B, 0xFEE00900));  // switched back to xAPIC afterwards
    EXPECT_TRUE(IsX2ApicEnabled());
    ResetCpuVendorState();
    EXPECT_FALSE(IsX2ApicEnabled());
}

}  // namespace
