/*
 * Checks the CPUID path of CKernelMode against the compiler's cpuid intrinsics. A leaf is checked
 * against the highest leaf of its own range, and a leaf above the highest one the processor
 * reports is refused without running the instruction. A sub-leaf reaches the instruction
 * unchanged.
 */
#include "platform/cpuid_instruction.h"

#include "platform/ckernel_mode.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <sched.h>

namespace {

struct RangeCase {
    uint32_t leaf;
    uint32_t base;
};

TEST(CpuidTest, EachLeafIsCheckedAgainstTheHighestLeafOfItsOwnRange) {
    // Each case pairs a leaf with the first leaf of its range, which reports that range's highest
    // leaf. For example, 0x80000008 is checked against what 0x80000000 reports, and 0x0000000B is
    // checked against leaf 0.
    const RangeCase cases[] = {
        {0x00000000, 0x00000000}, {0x0000000B, 0x00000000}, {0x40000001, 0x40000000},
        {0x80000008, 0x80000000}, {0xC0000002, 0xC0000000},
    };
    for (const RangeCase& c : cases) {
        // std::hex makes a failure name the leaf in the same hex form as the table.
        EXPECT_EQ(ardentis::CpuidRangeBase(c.leaf), c.base) << std::hex << c.leaf;
    }
}

TEST(CpuidTest, LeavesUpToTheHighestRunAndLeavesBeyondItDoNot) {
    CKernelMode kernel;
    EXPECT_TRUE(kernel.IsCpuidSupported());
    const uint32_t highestBasic = __get_cpuid_max(0, nullptr);
    const uint32_t highestExtended = __get_cpuid_max(0x80000000, nullptr);

    CpuRegisters regs;
    // Leaf 0 and leaf 0x80000000 return the highest leaf of their range in eax, so both must equal
    // what __get_cpuid_max reports.
    ASSERT_TRUE(kernel.Cpuid(0, &regs, 0, 0));
    EXPECT_EQ(regs.eax, highestBasic);
    ASSERT_TRUE(kernel.Cpuid(0, &regs, 0x80000000, 0));
    EXPECT_EQ(regs.eax, highestExtended);

    CpuRegisters beyond;
    beyond.ebx = 0x12345678;
    // The refused call still writes the requested leaf into eax and the sub-leaf into ecx, but ebx
    // keeps its marker.
    EXPECT_FALSE(kernel.Cpuid(0, &beyond, highestBasic + 1, 3));
    EXPECT_EQ(beyond.eax, highestBasic + 1);
    EXPECT_EQ(beyond.ecx, 3u);
    EXPECT_EQ(beyond.ebx, 0x12345678u);  // nothing executed
    // The extended range is bounded by its own highest leaf, not by the basic one; a null register
    // block is refused as well.
    EXPECT_FALSE(kernel.Cpuid(0, &beyond, highestExtended + 1, 0));
    EXPECT_FALSE(kernel.Cpuid(0, nullptr, 0, 0));
}

TEST(CpuidTest, SubLeafReachesTheInstruction) {
    if (__get_cpuid_max(0, nullptr) < 4) {
        GTEST_SKIP() << "no cache-parameter leaf";
    }
    // Stay on one processor: cache leaves differ between the core types of hybrid parts.
    cpu_set_t original;
    // The original affinity is saved so it can be restored at the end, leaving later tests in this
    // process unpinned.
    sched_getaffinity(0, sizeof(original), &original);
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof(here), &here);

    CKernelMode kernel;
    // Sub-leaves 0 to 2 of leaf 4 are run both directly and through Cpuid; edx is not compared.
    for (uint32_t subleaf = 0; subleaf < 3; ++subleaf) {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        __cpuid_count(4, subleaf, eax, ebx, ecx, edx);
        CpuRegisters regs;
        kernel.Cpuid(0, &regs, 4, subleaf);
        EXPECT_EQ(regs.eax, eax);
        EXPECT_EQ(regs.ebx, ebx);
        EXPECT_EQ(regs.ecx, ecx);
    }
    sched_setaffinity(0, sizeof(original), &original);
}

}  // namespace
