// The CPUID cache of a register provider: which sub-leaves each leaf keeps.
#include "model/generic_cpu_hardware_provider.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// First leaf of the extended range.
constexpr uint32_t kExtended = 0x80000000;

// How many sub-leaves the provider cached for a leaf (0: leaf absent).
size_t CachedSubLeaves(const CpuHardwareProvider& provider, uint32_t leaf) {
    // The sub-leaf argument counts positions among the cached sub-leaves, not raw sub-leaf
    // numbers; that is why a leaf that keeps sub-leaves 0, 1 and 3 counts as 3.
    size_t count = 0;
    CpuRegisters regs;
    while (provider.GetCpuid(leaf, static_cast<uint32_t>(count), regs)) {
        ++count;
    }
    return count;
}

// One leaf with the fake answers that describe it, plus the EAX of each sub-leaf the provider
// should keep.
struct EnumerationCase {
    const char* what;
    uint32_t leaf;
    std::function<void(FakeCpu&)> describe;
    std::vector<uint32_t> expectedEax;  // EAX of the cached sub-leaves, in order
};

class CpuidCacheTest : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(CpuidCacheTest, KeepsTheSubLeavesOfItsRule) {
    const auto& c = GetParam();
    SCOPED_TRACE(c.what);
    FakeCpu cpu;
    // The highest standard leaf is set to the leaf under test (or 1 for an extended leaf), and the
    // extended range is set the same way, so Initialize reaches the leaf.
    cpu.Vendor(c.leaf < kExtended ? c.leaf : 1, "GenuineIntel");
    cpu.Leaf(kExtended, 0, c.leaf >= kExtended ? c.leaf : kExtended);
    c.describe(cpu);
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    CpuIdentification id;
    id.vendor = "GenuineIntel";
    GenericCpuHardwareProvider provider(id, &kernel);
    ASSERT_TRUE(provider.Initialize());

    ASSERT_EQ(c.expectedEax.size(), CachedSubLeaves(provider, c.leaf));
    for (size_t i = 0; i < c.expectedEax.size(); ++i) {
        CpuRegisters regs;
        ASSERT_TRUE(provider.GetCpuid(c.leaf, static_cast<uint32_t>(i), regs));
        EXPECT_EQ(c.expectedEax[i], regs.eax) << "sub-leaf position " << i;
    }
}

// EAX values that carry a cache type (bits 4..0) or an EPC type (bits 3..0).
constexpr uint32_t kData = 0x121, kInstruction = 0x122, kUnified = 0x143, kEpcSection = 0x1;

// Leaf 4 stops at the sub-leaf whose type field is 0 (0x100 has 0 in bits 4..0), and does not keep
// that sub-leaf. With sub-leaf 1 missing it stops there, even though sub-leaf 2 exists.
const EnumerationCase kCases[] = {
    {"cache levels until the type field is 0", 4,
     [](FakeCpu& c) {
         c.Leaf(4, 0, kData);
         c.Leaf(4, 1, kInstruction);
         c.Leaf(4, 2, kUnified);
         c.Leaf(4, 3, 0x100, 1);
     },
     {kData, kInstruction, kUnified}},
    {"cache levels stop at the first failed request", 4,
     [](FakeCpu& c) {
         c.Leaf(4, 0, kData);
         c.Leaf(4, 2, kUnified);
     },
     {kData}},
    {"AMD cache topology follows the same rule", 0x8000001D,
     [](FakeCpu& c) {
         c.Leaf(0x8000001D, 0, kData);
         c.Leaf(0x8000001D, 1, kUnified);
     },
     {kData, kUnified}},
    {"leaf 7 with EAX 0 has one sub-leaf", 7, [](FakeCpu& c) { c.Leaf(7, 0, 0, 0x29C67AF); }, {0}},
    {"leaf 7 names its highest sub-leaf in EAX", 7,
     [](FakeCpu& c) {
         c.Leaf(7, 0, 2, 1);
         c.Leaf(7, 1, 0x10, 1);
         c.Leaf(7, 2, 0x20, 1);
         c.Leaf(7, 3, 0x30, 1);
     },
     {2, 0x10, 0x20}},
    {"processor trace counted by sub-leaf 0", 0x14,
     [](FakeCpu& c) {
         // Sub-leaf 0 EAX of 1 is the count that brings in sub-leaf 1.
         c.Leaf(0x14, 0, 1, 0xF);
         c.Leaf(0x14, 1, 0x2490002);
     },
     {1, 0x2490002}},
    {"topology levels until the level type is 0", 0xB,
     [](FakeCpu& c) {
         // The level type is ECX bits 15..8, which is 1 and 2 here, then 0 for sub-leaf 2, which
         // ends the list.
         c.Leaf(0xB, 0, 1, 2, 0x100);
         c.Leaf(0xB, 1, 4, 8, 0x201);
         c.Leaf(0xB, 2, 0, 0, 0x2);
     },
     {1, 4}},
    {"V2 topology follows the same rule", 0x1F,
     [](FakeCpu& c) {
         c.Leaf(0x1F, 0, 1, 2, 0x100);
         c.Leaf(0x1F, 1, 0, 0, 0x1);
     },
     {1}},
    {"state components from the sub-leaf 0 and 1 masks", 0xD,
     [](FakeCpu& c) {
         // Sub-leaves 0 and 1 are kept, then one sub-leaf for each set bit from 2 upward: bit 2
         // gives sub-leaf 2 and bit 8 gives sub-leaf 8. Bit 32 names sub-leaf 32, which the fake
         // does not answer.
         c.Leaf(0xD, 0, 0x7, 0x340, 0x340, 0x1);   // x87, SSE, AVX; bit 32 in EDX
         c.Leaf(0xD, 1, 0xF, 0x100, 0x100, 0x0);  // ECX bit 8: PT
         c.Leaf(0xD, 2, 0x100, 0x240);
         c.Leaf(0xD, 3, 0x333);  // not in the mask
         c.Leaf(0xD, 8, 0x80);
     },
     {0x7, 0xF, 0x100, 0x80}},
    {"a failed sub-leaf 1 adds nothing to the state mask", 0xD,
     [](FakeCpu& c) {
         // Without sub-leaf 1 there is no bit 8, so only sub-leaves 0 and 2 are kept.
         c.Leaf(0xD, 0, 0x7, 0x340, 0x340);
         c.Leaf(0xD, 2, 0x100, 0x240);
         c.Leaf(0xD, 8, 0x80);
     },
     {0x7, 0x100}},
    {"RDT monitoring keeps sub-leaves 0 and 1", 0xF,
     [](FakeCpu& c) {
         c.Leaf(0xF, 0, 0, 0xFF, 0, 2);
         c.Leaf(0xF, 1, 0x11, 0x40, 0x7F, 7);
         c.Leaf(0xF, 2, 0x22, 1);
     },
     {0, 0x11}},
    {"RDT allocation keeps the resources named in sub-leaf 0 EBX", 0x10,
     [](FakeCpu& c) {
         // EBX 0xA has bits 1 and 3 set, so sub-leaves 1 and 3 are kept after 0, and sub-leaf 2 is
         // skipped.
         c.Leaf(0x10, 0, 0, 0xA);  // resources 1 and 3
         c.Leaf(0x10, 1, 0xA1, 1);
         c.Leaf(0x10, 2, 0xA2, 1);
         c.Leaf(0x10, 3, 0xA3, 1);
     },
     {0, 0xA1, 0xA3}},
    {"AMD QoS keeps sub-leaves 0 and 1", 0x80000020,
     [](FakeCpu& c) {
         c.Leaf(0x80000020, 0, 0, 2);
         c.Leaf(0x80000020, 1, 0xB, 1);
         c.Leaf(0x80000020, 2, 0xC, 1);
     },
     {0, 0xB}},
    {"AMD extended topology keeps sub-leaves 0 to 3", 0x80000026,
     [](FakeCpu& c) {
         // Five sub-leaves are answered, but only the first four are kept.
         for (uint32_t i = 0; i < 5; ++i) c.Leaf(0x80000026, i, i + 1, 1);
     },
     {1, 2, 3, 4}},
};

INSTANTIATE_TEST_SUITE_P(Rules, CpuidCacheTest, ::testing::ValuesIn(kCases));

// Leaf 7 EBX bit 2 is the SGX flag. Leaf 0x12 keeps sub-leaves 0 and 1, then EPC sections from 2
// until the type (EAX bits 3..0) is 0.
FakeCpu SgxMachine(bool sgxFlag) {
    FakeCpu cpu;
    cpu.Vendor(0x12, "GenuineIntel");
    cpu.Leaf(7, 0, 0, sgxFlag ? 0x4 : 0x0);
    cpu.Leaf(0x12, 0, 0x3, 1);
    cpu.Leaf(0x12, 1, 0x36, 1);
    cpu.Leaf(0x12, 2, kEpcSection, 1);
    cpu.Leaf(0x12, 3, 0x0, 1);
    return cpu;
}

TEST(CpuidCacheSgxTest, ReadOnlyWhenLeafSevenAnnouncesSgx) {
    for (const bool sgx : {false, true}) {
        SCOPED_TRACE(sgx ? "SGX" : "no SGX");
        FakeCpu cpu = SgxMachine(sgx);
        FakeKernelMode kernel;
        cpu.Attach(kernel);
        GenericCpuHardwareProvider provider(CpuIdentification{}, &kernel);
        provider.Initialize();
        EXPECT_EQ(sgx ? 3u : 0u, CachedSubLeaves(provider, 0x12));
        // With SGX, four requests are made: sub-leaves 0 to 2, plus sub-leaf 3, whose type 0 ends
        // the list and is not kept. Without SGX, leaf 0x12 is never asked for.
        EXPECT_EQ(sgx ? 4 : 0, cpu.cpuidRequests[0x12]);
    }
}

// Leaf 2 fails and is skipped without ending the range; leaf 5 lies above the highest leaf of 3
// and is never requested.
TEST(CpuidCacheRangeTest, ReadsBothRangesUpToTheirHighestLeafAndSkipsFailedLeaves) {
    FakeCpu cpu;
    cpu.Vendor(3, "GenuineIntel");
    cpu.Leaf(1, 0, 0x906EA);
    cpu.Leaf(3, 0, 0x33);
    cpu.Leaf(5, 0, 0x55);  // above the highest leaf
    cpu.Leaf(kExtended, 0, 0x80000001);
    cpu.Leaf(0x80000001, 0, 0, 0, 0x121, 0x2C100800);
    cpu.Leaf(0x8FFFFFFF, 0, 0x1);
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    CpuIdentification id;
    id.vendor = "GenuineIntel";
    GenericCpuHardwareProvider provider(id, &kernel);
    provider.Initialize();

    const auto snapshot = provider.GetCpuidSnapshot();
    std::vector<uint32_t> leaves;
    for (const auto& entry : snapshot) leaves.push_back(entry.leaf);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3, kExtended, 0x80000001}), leaves);
    EXPECT_EQ(0, cpu.cpuidRequests[5]);
    EXPECT_EQ(0, cpu.cpuidRequests[0x8FFFFFFF]) << "only AMD processors are asked for leaf 0x8FFFFFFF";
}

// Only sub-leaf 0 of 0x8FFFFFFF is kept.
TEST(CpuidCacheRangeTest, AmdProcessorsAlsoKeepLeaf8FFFFFFF) {
    FakeCpu cpu;
    cpu.Vendor(1, "AuthenticAMD");
    cpu.Leaf(kExtended, 0, kExtended);
    cpu.Leaf(0x8FFFFFFF, 0, 0x4B4F4D41);
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    CpuIdentification id;
    id.vendor = "AuthenticAMD";
    GenericCpuHardwareProvider provider(id, &kernel);
    provider.Initialize();
    CpuRegisters regs;
    ASSERT_TRUE(provider.GetCpuid(0x8FFFFFFF, 0, regs));
    EXPECT_EQ(0x4B4F4D41u, regs.eax);
    EXPECT_FALSE(provider.GetCpuid(0x8FFFFFFF, 1, regs));
}

}  // namespace

// A processor (or hypervisor) that answers every leaf and sub-leaf with a non-empty answer:
// highest leaves of 0xFFFFFFFF in both ranges, cache and topology types that never become 0,
// sub-leaf counts of 0xFFFFFFFF. Filling the cache ends, keeps the sub-leaves read up to each
// bound, and asks for a bounded number of answers.
TEST(CpuidCacheBoundsTest, AnswersThatNeverEndAnEnumerationStopAtTheBounds) {
    FakeKernelMode kernel;
    uint64_t requests = 0;
    // Answers every request with all ones, which makes the highest leaf of each range 0xFFFFFFFF.
    kernel.cpuid = [&requests](CpuRegisters* regs, uint32_t leaf, uint32_t) {
        ++requests;
        // Every field set: type fields non-zero, counts and masks all ones, SGX announced.
        *regs = CpuRegisters{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        // Leaf 0 carries the Intel vendor string, which the provider's identification also names.
        if (leaf == 0) {
            std::memcpy(&regs->ebx, "Genu", 4);
            std::memcpy(&regs->edx, "ineI", 4);
            std::memcpy(&regs->ecx, "ntel", 4);
        }
        return true;
    };
    CpuIdentification id;
    id.vendor = "GenuineIntel";
    GenericCpuHardwareProvider provider(id, &kernel);
    ASSERT_TRUE(provider.Initialize());

    // Each of these leaves depends on answers from the processor to end its list, so each reaches
    // the cap.
    for (const uint32_t leaf : {0x4u, 0xBu, 0x1Fu, 0x7u, 0x14u, 0x12u, 0x8000001Du}) {
        SCOPED_TRACE(leaf);
        const size_t kept = CachedSubLeaves(provider, leaf);
        EXPECT_GT(kept, 1u) << "what was read before the bound stays";
        EXPECT_LE(kept, 64u + 2u) << "SGX keeps two sub-leaves ahead of its sections";
    }
    const auto snapshot = provider.GetCpuidSnapshot();
    uint32_t highestStandard = 0;
    uint32_t highestExtended = 0;
    // Takes the last snapshot entry in each range, which the test treats as that range's highest
    // leaf.
    for (const auto& entry : snapshot) {
        (entry.leaf < kExtended ? highestStandard : highestExtended) = entry.leaf;
    }
    // Each range is cut off 0xFF leaves past its start.
    EXPECT_EQ(0xFFu, highestStandard);
    EXPECT_EQ(kExtended + 0xFF, highestExtended);
    EXPECT_LT(requests, 100000u);
}
