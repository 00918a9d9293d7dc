// The identification tables of families 0Fh, 10h and 15h/16h on fake processors, one row per
// rule that the simulated machines do not reach: CPUID and northbridge fields in, code name
// and socket out.
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_k8_cpu_hardware_provider.h"
#include "amd/amd_id_rules.h"
#include "amd_providers/fake_identification.h"
#include "amd_providers/fake_northbridge.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

namespace {

// Node 0 as discovery finds it.
AmdNodeRecord Node0() {
    // Only functions 3 and 4 are filled in. Check stores the F3xE8 capability dword at 0x18:3, the
    // address this record names for function 3, so the provider's read of that register goes to
    // the stored value.
    AmdNodeRecord node;
    node.function3.device = 0x18;
    node.function3.function = 3;
    node.function4.device = 0x18;
    node.function4.function = 4;
    node.function3.valid = node.function4.valid = true;
    return node;
}

// One identification case: the CPUID and F3xE8 inputs that Check loads into the fakes, and the
// code name and socket expected back.
struct Row {
    const char* what;
    uint32_t signature;
    uint32_t leaf1Ebx;     // brand id 8 in 7..0, logical processors in 23..16
    uint32_t extEax;       // 8000_0001h EAX (K8 package in 5..4)
    uint32_t extEbx;       // 8000_0001h EBX (brand id, package type)
    // Check places this value in ECX bits 31..16 of leaf 8000_0006h, where CPUID reports the level
    // 2 size in KB.
    uint32_t l2Kb;
    uint32_t capabilities;  // F3xE8
    const char* codename;
    // An empty string means the rule tables give no socket for this package.
    const char* platform;
};

// Extra is forwarded between the node record and the kernel pointer, because the family 15h
// provider takes one more constructor argument there.
template <typename Provider, typename... Extra>
void Check(const Row& row, Extra... extra) {
    // All rows run inside one test, so the trace names the failing row.
    SCOPED_TRACE(row.what);
    FakeCpu cpu;
    FakeKernelMode kernel;
    FakeNorthbridge northbridge;
    cpu.Vendor(1, "AuthenticAMD");
    cpu.Leaf(1, 0, row.signature, row.leaf1Ebx);
    // The highest extended leaf is set to 8000_0008h so that leaves 8000_0001h and 8000_0006h are
    // in range.
    cpu.Leaf(0x80000000, 0, 0x80000008);
    cpu.Leaf(0x80000001, 0, row.extEax, row.extEbx);
    cpu.Leaf(0x80000006, 0, 0, 0, row.l2Kb << 16);
    cpu.Attach(kernel);
    northbridge.Set(0x18, 3, 0xE8, row.capabilities);
    // The fakes are declared before the provider, so they are destroyed after it and outlive every
    // call it makes through kernel.
    northbridge.Attach(kernel);
    // The identification's fields come from the signature. For 0x20FB1 the family is 0xF + 0 =
    // 0xF, the model is (0x20 & 0xF0) | 0xB = 0x2B, and the stepping is 1.
    Provider provider(AmdIdentification(row.signature), Node0(), extra..., &kernel);
    // ASSERT returns from Check only, so a row that fails to initialise does not stop the rows
    // after it.
    ASSERT_TRUE(provider.Initialize());
    EXPECT_EQ(row.codename, provider.GetCodename());
    EXPECT_EQ(row.platform, provider.GetPlatform());
}

// Setting bit 12 puts 1 into CmpCap; the rows labelled "two cores" carry it, and the others leave
// F3xE8 zero.
constexpr uint32_t kTwoCores = 1u << 12;  // F3xE8 CmpCap 1

TEST(AmdIdentificationRulesTest, K8CodeNamesAndSocketsFromTheBrandFields) {
    // The extended EAX is the signature with bits 5..4 adjusted to pick the package. Clearing both
    // (0xF48 & ~0x30) gives 0, for the 754 and S1g1 rows. Clearing bit 5 of 0xF5A leaves 1, for
    // 940 and Socket F. An untouched 0x10FF0 keeps 3, for 939 and AM2. Brand ids are shifted into
    // bits 11..6 or 13..9, so 33 << 6 gives i4 = 33 >> 2 = 8 with index bit 0 set.
    const Row rows[] = {
        // Up to revision E the index is brand id 11..6; i4 = index >> 2.
        {"130 nm, 754, i4 1, m3 clear", 0xF48, 0, 0xF48 & ~0x30u, 4 << 6, 512, 0, "ClawHammer", "Socket 754"},
        {"130 nm, 754, i4 1, m2 set", 0xFC0, 0, 0xFC0 & ~0x30u, 4 << 6, 256, 0, "Newcastle", "Socket 754"},
        {"130 nm, 754, i4 8, index bit 0", 0xFC0, 0, 0xFC0 & ~0x30u, 33 << 6, 256, 0, "Dublin", "Socket 754"},
        {"130 nm, 940", 0xF5A, 0, 0xF5A & ~0x20u, 12 << 6, 1024, 0, "SledgeHammer", "Socket 940"},
        {"130 nm, 939, i4 6, m3 set", 0x10FF0, 0, 0x10FF0, 24 << 6, 512, 0, "Newcastle", "Socket 939"},
        {"90 nm, 754, i4 2, index bit 1", 0x20FC2, 0, 0x20FC2 & ~0x30u, 10 << 6, 256, 0, "Lancaster", "Socket 754"},
        {"90 nm, 754, i4 1, m3 and m2 clear", 0x20F42, 0, 0x20F42 & ~0x30u, 4 << 6, 512, 0, "San Diego",
         "Socket 754"},
        {"90 nm, 939, two cores, m3 set", 0x20FB1, 0, 0x20FB1, 4 << 6, 512, kTwoCores, "Manchester", "Socket 939"},
        {"90 nm, 939, two cores, m3 clear", 0x20F32, 0, 0x20F32, 4 << 6, 1024, kTwoCores, "Toledo", "Socket 939"},
        {"90 nm, 939, i4 3 with two cores", 0x20F32, 0, 0x20F32, 12 << 6, 1024, kTwoCores, "Denmark", "Socket 939"},
        {"90 nm, 940, i4 10, i2 1", 0x20F12, 0, 0x20F12, 41 << 6, 1024, kTwoCores, "Denmark", "Socket 940"},
        {"90 nm, 940, i4 14, i2 2", 0x20F12, 0, 0x20F12, 58 << 6, 1024, kTwoCores, "Egypt", "Socket 940"},
        // From revision F the index is brand id 13..9.
        {"rev F, S1g1, two cores, 256 KB", 0x40F82, 0, 0x40F82 & ~0x30u, 2 << 9, 256, kTwoCores, "Taylor",
         "Socket S1g1 (638 pin)"},
        {"rev F, S1g1, one core, index 1", 0x40FC2, 0, 0x40FC2 & ~0x30u, 1 << 9, 256, 0, "Keene",
         "Socket S1g1 (638 pin)"},
        {"rev F, Socket F, index 6", 0x40F13, 0, 0x40F13 & ~0x20u, 6 << 9, 1024, kTwoCores, "Windsor FX",
         "Socket F (LGA 1207)"},
        {"rev F, AM2, one core, index 12: Manila in a BGA", 0x40FF2, 0, 0x40FF2, 12 << 9, 256, 0, "Manila",
         "Socket ASB1 (BGA 812)"},
        {"rev F, AM2, one core, index 3", 0x40FF2, 0, 0x40FF2, 3 << 9, 512, 0, "Orleans", "Socket AM2 (940 pin)"},
        {"rev G, AM2, two cores", 0x60FB2, 0, 0x60FB2, 4 << 9, 512, kTwoCores, "Brisbane", "Socket AM2 (940 pin)"},
        {"rev G, AM2, one core, index 8", 0x60FF2, 0, 0x60FF2, 8 << 9, 256, 0, "Lima", "Socket AM2 (940 pin)"},
        {"rev G, S1g1, two cores", 0x60F81, 0, 0x60F81 & ~0x30u, 4 << 9, 512, kTwoCores, "Tyler",
         "Socket S1g1 (638 pin)"},
        // No index rule holds: the die by its level 2 size (512 KB: the DH die).
        {"an 8-bit brand id means index 0", 0x20FF2, 0x05, 0x20FF2, 4 << 6, 512, 0, "Venice", "Socket 939"},
    };
    // The K8 provider takes no extra constructor argument.
    for (const Row& row : rows) Check<AmdK8CpuHardwareProvider>(row);
}

TEST(AmdIdentificationRulesTest, K10CodeNamesAndSockets) {
    // The package type sits in bits 31..28 of 8000_0001h EBX.
    const uint32_t pkg0 = 0, pkg1 = 1u << 28, pkg2 = 2u << 28, pkg5 = 5u << 28;
    // Rows that share a signature differ in one field, which pins down what each rule reads.
    // Budapest and Kuma differ in the logical processor count (4 and 2 in EBX 23..16). Agena and
    // Budapest differ in brand id bit 11. The Deneb signatures 0x100F42 and 0x100F43 differ only
    // in stepping, which picks AM2+ or AM3.
    const Row rows[] = {
        {"Barcelona", 0x100F22, 4 << 16, 0, pkg0, 512, 0, "Barcelona", "Socket F+ (LGA 1207)"},
        {"Agena: brand id 14..11 not zero", 0x100F23, 4 << 16, 0, pkg1 | (1 << 11), 512, 0, "Agena",
         "Socket AM2+ (940 pin)"},
        {"Budapest", 0x100F23, 4 << 16, 0, pkg1, 512, 0, "Budapest", "Socket AM2+ (940 pin)"},
        {"Kuma", 0x100F23, 2 << 16, 0, pkg1, 512, 0, "Kuma", "Socket AM2+ (940 pin)"},
        {"Deneb, early AM2+ stepping", 0x100F42, 4 << 16, 0, pkg1 | (3 << 11) | 0x140, 512, 0, "Deneb",
         "Socket AM2+ (940 pin)"},
        {"Heka, early AM2+ stepping", 0x100F42, 3 << 16, 0, pkg1 | (8 << 11) | 0xF0, 512, 0, "Heka",
         "Socket AM2+ (940 pin)"},
        {"Deneb on AM3", 0x100F43, 4 << 16, 0, pkg1 | (3 << 11) | 0x140, 512, 0, "Deneb", "Socket AM3 (941 pin)"},
        {"Shanghai", 0x100F42, 4 << 16, 0, pkg0, 512, 0, "Shanghai", "Socket F+ (LGA 1207)"},
        {"Regor in a notebook, stepping 2", 0x100F52, 2 << 16, 0, pkg2, 512, 0, "Regor", "Socket S1g3 (638 pin)"},
        // Model 6 in a notebook: DA-C2 on S1g3 is Caspian, DA-C3 on S1g4 Champlain.
        {"Caspian", 0x100F62, 2 << 16, 0, pkg2, 1024, 0, "Caspian", "Socket S1g3 (638 pin)"},
        {"Champlain", 0x100F63, 2 << 16, 0, pkg2, 1024, 0, "Champlain", "Socket S1g4 (638 pin)"},
        // Model 8 on C32 is the Opteron 4100, on Socket F the Opteron 2400/8400.
        {"Lisbon", 0x100F81, 6 << 16, 0, pkg5, 512, 0, "Lisbon", "Socket C32 (LGA 1207)"},
        {"Istanbul", 0x100F80, 6 << 16, 0, pkg0, 512, 0, "Istanbul", "Socket F+ (LGA 1207)"},
        {"Zosma", 0x100FA0, 4 << 16, 0, pkg1, 512, 0, "Zosma", "Socket AM3 (941 pin)"},
    };
    // Family 10h rows leave 8000_0001h EAX at zero and take the package from EBX alone.
    for (const Row& row : rows) Check<AmdK10CpuHardwareProvider>(row);
}

TEST(AmdIdentificationRulesTest, K15CodeNamesAndSockets) {
    // 0x600F12 decodes to family 0xF + 6 = 0x15, model 1. 0x610F01 decodes to model 0x10. The 0x7x
    // signatures decode to family 16h.
    const Row rows[] = {
        {"Interlagos", 0x600F12, 0, 0, 3u << 28, 2048, 0, "Interlagos", "Socket G34 (LGA 1974)"},
        {"Zambezi", 0x600F12, 0, 0, 1u << 28, 2048, 0, "Zambezi", "Socket AM3+ (942 pin)"},
        {"Seoul", 0x600F20, 0, 0, 5u << 28, 2048, 0, "Seoul", "Socket C32 (LGA 1207)"},
        {"Trinity", 0x610F01, 0, 0, 2u << 28, 2048, 0, "Trinity", "Socket FM2 (904 pin)"},
        {"Richland", 0x610F31, 0, 0, 0, 1024, 0, "Richland", "Socket FP2 (BGA 827)"},
        {"Godavari", 0x630F81, 0, 0, 1u << 28, 2048, 0, "Godavari", "Socket FM2+ (906 pin)"},
        // On FT3b the laptop parts are Beema; the brand's "Micro-" (not given here) makes Mullins.
        {"Beema", 0x730F01, 0, 0, 0, 2048, 0, "Beema", "Socket FT3b (BGA 769)"},
        {"Carrizo-L", 0x730F01, 0, 0, 3u << 28, 2048, 0, "Carrizo-L", "Socket FP4 (BGA 968)"},
        {"Kabini in a notebook", 0x700F00, 0, 0, 0, 2048, 0, "Kabini", "Socket FT3 (BGA 769)"},
        {"an unknown package type has no socket", 0x700F01, 0, 0, 7u << 28, 2048, 0, "Kabini", ""},
    };
    // An empty node pointer is passed as the family 15h provider's extra argument.
    for (const Row& row : rows) Check<AmdK15CpuHardwareProvider>(row, std::shared_ptr<AmdCpuNode>());
}

TEST(AmdIdRulesTest, UnknownFactsSatisfyNoConditionAndSetsHoldSmallValues) {
    amd::Facts facts;
    facts.Set(amd::Fact::Cores, 6);
    EXPECT_TRUE(facts.Holds(amd::In(amd::Fact::Cores, {4, 6})));
    EXPECT_FALSE(facts.Holds(amd::NotIn(amd::Fact::Cores, {6})));
    // PkgType was never set, and an unset fact satisfies neither Is nor IsNot. A negative
    // condition is therefore not the complement of a positive one.
    EXPECT_FALSE(facts.Holds(amd::Is(amd::Fact::PkgType, 0))) << "not reported";
    EXPECT_FALSE(facts.Holds(amd::IsNot(amd::Fact::PkgType, 0))) << "not reported either way";
    EXPECT_FALSE(facts.Holds(amd::Known(amd::Fact::PkgType)));
    // A default-constructed condition holds on any facts, so an unused slot in a rule never blocks
    // a match.
    EXPECT_TRUE(facts.Holds(amd::Condition{})) << "an unused slot";
    facts.Set(amd::Fact::Key, 0x100F40);
    // Key is known but lies outside the values a set can hold. In fails and NotIn holds, unlike
    // the unset PkgType, which fails both.
    EXPECT_FALSE(facts.Holds(amd::In(amd::Fact::Key, {0})))
        << "a value beyond a set's range is in no set";
    EXPECT_TRUE(facts.Holds(amd::NotIn(amd::Fact::Key, {0})));
}

}  // namespace
