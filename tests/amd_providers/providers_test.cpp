// Register providers on fake processors where the simulated machines do not reach: leaves
// and registers that are missing, odd brand ids, and the K6-2+ multiplier register.
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_k6_cpu_hardware_provider.h"
#include "amd/amd_k8_cpu_hardware_provider.h"
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k11_cpu_hardware_provider.h"
#include "amd/amd_k14_cpu_hardware_provider.h"
#include "amd_providers/fake_identification.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

namespace {

class ProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        cpu.Vendor(1, "AuthenticAMD");
        cpu.Leaf(0x80000000, 0, 0x80000008);
        cpu.Attach(kernel);
    }

    template <typename Provider, typename... Args>
    std::unique_ptr<Provider> Make(Args&&... args) {
        auto provider = std::make_unique<Provider>(std::forward<Args>(args)..., &kernel);
        provider->SetMsrReadableTest([](uint32_t) { return true; });
        return provider;
    }

    FakeCpu cpu;
    FakeKernelMode kernel;
};

// A virtual machine may hide the brand ids: the die and the package bits of the signature
// still name the processor and its socket (DH-E6, package bits 11: Venice on Socket 939).
TEST_F(ProvidersTest, K8WithoutBrandIdsIsNamedByItsDieAndPackage) {
    cpu.Leaf(1, 0, 0x20FF2);
    cpu.Leaf(0x80000001, 0, 0x20FF2);
    auto provider = Make<AmdK8CpuHardwareProvider>(AmdIdentification(0x20FF2), AmdNodeRecord{});
    ASSERT_TRUE(provider->Initialize());
    EXPECT_EQ("Venice", provider->GetCodename());
    EXPECT_EQ("Socket 939", provider->GetPlatform());
    EXPECT_EQ("DH-E6", provider->GetRevision()) << "the stepping name needs no brand";
    EXPECT_EQ(90000, provider->GetLithography());
}

TEST_F(ProvidersTest, K8ReadsTheFirstDualCoreSteppingAsItsSuccessorAndCleansItsBrand) {
    cpu.Leaf(1, 0, 0xFE0);
    auto provider = Make<AmdK8CpuHardwareProvider>(
        AmdIdentification(0xFE0, "AMD Athlon(tm) 64 X2 Dual Core Processor 4800+"), AmdNodeRecord{});
    ASSERT_TRUE(provider->Initialize());
    EXPECT_EQ(0xFC0u, provider->GetCpuIdentification().signature);
    EXPECT_EQ("DH-CG", provider->GetRevision());
    EXPECT_EQ("AMD Athlon 64 X2 4800+", provider->GetName());
}

TEST_F(ProvidersTest, K8EightBitBrandIdMeansIndexZero) {
    // Socket 754 (pkg 0), 8-bit brand id 4: index 0, so i4 0 matches no brand id rule (the
    // 12-bit brand id decides only when the 8-bit one is 0); the die names it: DH (m2 set).
    cpu.Leaf(1, 0, 0x10FC0, 0x04);
    cpu.Leaf(0x80000001, 0, 0x10FC0 & ~0x30u, 0x0044);
    auto provider = Make<AmdK8CpuHardwareProvider>(AmdIdentification(0x10FC0), AmdNodeRecord{});
    ASSERT_TRUE(provider->Initialize());
    EXPECT_EQ("Newcastle", provider->GetCodename());
    EXPECT_EQ("Socket 754", provider->GetPlatform());
    EXPECT_EQ("DH-D0", provider->GetRevision());
}

TEST_F(ProvidersTest, TextsThatNeedAMissingLeafAreEmpty) {
    cpu.Leaf(1, 0, 0x200F31);  // no 8000_0001h, and leaf 1 reports no core count
    auto k11 = Make<AmdK11CpuHardwareProvider>(AmdIdentification(0x200F31), AmdNodeRecord{});
    ASSERT_TRUE(k11->Initialize());
    EXPECT_EQ("Sable", k11->GetCodename()) << "leaf 1 is there: core count 0 is not 2";
    EXPECT_EQ("LG-B1", k11->GetRevision());
    EXPECT_EQ(0, k11->GetTdp()) << "no registers";
    EXPECT_EQ(0, k11->GetCoreRatio());

    auto k10 = Make<AmdK10CpuHardwareProvider>(AmdIdentification(0x100F42), AmdNodeRecord{});
    ASSERT_TRUE(k10->Initialize());
    EXPECT_EQ("", k10->GetCodename()) << "Deneb or Shanghai needs the package type";
    EXPECT_EQ("", k10->GetPlatform());
    EXPECT_EQ("RB-C2", k10->GetRevision());
    EXPECT_EQ(45000, k10->GetLithography());
}

TEST_F(ProvidersTest, K14CodeNameFromTheBrandId) {
    const struct {
        uint32_t brandId;
        const char* codename;
    } cases[] = {{0x0800, "Ontario"}, {0x1800, "Ontario"}, {0x1000, "Zacate"}, {0x0000, ""}, {0x5000, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brandId);
        cpu.Leaf(1, 0, 0x500F20);
        cpu.Leaf(0x80000001, 0, 0x500F20, c.brandId);
        auto provider = Make<AmdK14CpuHardwareProvider>(AmdIdentification(0x500F20), AmdNodeRecord{});
        ASSERT_TRUE(provider->Initialize());
        EXPECT_EQ(c.codename, provider->GetCodename());
        EXPECT_EQ("ON-C0", provider->GetRevision());
        EXPECT_EQ("Socket FT1 (BGA 413)", provider->GetPlatform());
    }
}

TEST_F(ProvidersTest, K15ModelsFromSixtyOnNeedTheirSmuNode) {
    cpu.Leaf(1, 0, 0x660F01);
    auto carrizo = Make<AmdK15CpuHardwareProvider>(AmdIdentification(0x660F01), AmdNodeRecord{}, nullptr);
    EXPECT_FALSE(carrizo->Initialize());
    CpuRegisters regs;
    EXPECT_FALSE(carrizo->GetCpuid(1, 0, regs)) << "nothing registered";

    cpu.Leaf(1, 0, 0x730F01);
    auto mullins = Make<AmdK15CpuHardwareProvider>(AmdIdentification(0x730F01), AmdNodeRecord{}, nullptr);
    EXPECT_TRUE(mullins->Initialize()) << "family 16h needs none";
    EXPECT_EQ("ML-A1", mullins->GetRevision());
}

TEST_F(ProvidersTest, K6PlusMultipliersFromTheStateRegister) {
    cpu.Leaf(1, 0, 0x5D0);
    // Current code 4 (2x on the K6-2+ table), highest code 6 (6x) in bits 23:21.
    cpu.msrs[0xC0000087] = (6u << 21) | 4u;
    auto plain = Make<AmdK6CpuHardwareProvider>(AmdIdentification(0x5D0));
    ASSERT_TRUE(plain->Initialize());
    EXPECT_EQ(2000, plain->GetCoreRatio());
    EXPECT_EQ(2000, plain->GetBaseRatio()) << "without PowerNow! the base is the current code";
    EXPECT_EQ(180000, plain->GetLithography());
    EXPECT_EQ("Super Socket 7 (321 pin)", plain->GetPlatform());

    cpu.Leaf(0x80000007, 0, 0, 0, 0, 0x6);
    auto powerNow = Make<AmdK6CpuHardwareProvider>(AmdIdentification(0x5D0));
    ASSERT_TRUE(powerNow->Initialize());
    EXPECT_EQ(6000, powerNow->GetBaseRatio()) << "the highest code through the K6-2+ table";
}

}  // namespace
