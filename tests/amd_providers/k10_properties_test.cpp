// The boost multiplier and HTC limit properties on providers of fake K10-class processors,
// and the APU bus clock.
#include "amd/amd_apu_system_bus_provider.h"
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k11_cpu_hardware_provider.h"
#include "amd/amd_k14_cpu_hardware_provider.h"
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_k10_properties.h"
#include "amd_providers/fake_identification.h"
#include "amd_providers/fake_northbridge.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bit 9 of 8000_0007h EDX is core performance boost; Make passes it as the EDX of that leaf.
constexpr uint32_t kCpb = 1u << 9;

// All four functions are named at device 0x18, the device where the tests store F3x64 and F4x15C.
AmdNodeRecord Node0() {
    AmdNodeRecord node;
    node.function1.device = node.function3.device = node.function4.device = node.function5.device = 0x18;
    node.function1.function = 1;
    node.function3.function = 3;
    node.function4.function = 4;
    node.function5.function = 5;
    node.function1.valid = node.function3.valid = node.function4.valid = node.function5.valid = true;
    return node;
}

class K10PropertiesTest : public ::testing::Test {
protected:
    // The processor and northbridge fakes are wired to the one kernel before any provider is made;
    // each test sets the family-specific leaves afterwards.
    void SetUp() override {
        cpu.Vendor(1, "AuthenticAMD");
        cpu.Leaf(0x80000000, 0, 0x80000008);
        cpu.Attach(kernel);
        northbridge.Attach(kernel);
    }

    // A provider of the family's class, initialised on the fake processor.
    template <typename Provider>
    std::shared_ptr<CpuHardwareProvider> Make(uint32_t signature, uint32_t powerEdx) {
        // Leaf 1 and 8000_0007h are set before Initialize reads them. A second Make in one test
        // overwrites them, so each provider sees the values of its own call.
        cpu.Leaf(1, 0, signature);
        cpu.Leaf(0x80000007, 0, 0, 0, 0, powerEdx);
        auto provider = std::make_shared<Provider>(AmdIdentification(signature), Node0(), &kernel);
        // Every MSR counts as readable, so the provider reads the values in cpu.msrs.
        provider->SetMsrReadableTest([](uint32_t) { return true; });
        // EXPECT is used rather than ASSERT because this helper returns a value.
        EXPECT_TRUE(provider->Initialize());
        return provider;
    }

    FakeCpu cpu;
    FakeKernelMode kernel;
    FakeNorthbridge northbridge;
};

TEST_F(K10PropertiesTest, BoostMultiplierIsPStateZeroWhenBoostedStatesExist) {
    cpu.msrs[0xC0010064] = 20;  // fid 20: 18x
    // F4x15C 0x7 has a boosted P-state; the next test's 0x3 has none.
    northbridge.Set(0x18, 4, 0x15C, 0x7);
    auto provider = Make<AmdK10CpuHardwareProvider>(0x100FA0, kCpb);
    AmdCpuK10TurboClockRatioProperty boost(Node0(), provider);
    ASSERT_TRUE(boost.IsAvailable());
    // Multipliers are kept in thousandths: 18000 is 18x, shown with two decimals.
    EXPECT_EQ(18000, boost.GetValue());
    EXPECT_EQ("x18.00", boost.ToString());
    EXPECT_EQ("Boost Core Multiplier", boost.GetName());
    EXPECT_EQ(11, boost.GetId());
}

TEST_F(K10PropertiesTest, BoostMultiplierIsUnavailableWithoutBoost) {
    cpu.msrs[0xC0010064] = 20;
    northbridge.Set(0x18, 4, 0x15C, 0x7);
    EXPECT_FALSE(AmdCpuK10TurboClockRatioProperty(Node0(), Make<AmdK10CpuHardwareProvider>(0x100FA0, 0)).IsAvailable())
        << "no core performance boost in CPUID";
    northbridge.Set(0x18, 4, 0x15C, 0x3);
    EXPECT_FALSE(AmdCpuK10TurboClockRatioProperty(Node0(), Make<AmdK10CpuHardwareProvider>(0x100FA0, kCpb))
                     .IsAvailable())
        << "no boosted P-state";
    northbridge.Set(0x18, 4, 0x15C, 0x7);
    // Signature 0x200F31 decodes to family 0xF + 2 = 0x11, model 3, stepping 1.
    EXPECT_FALSE(AmdCpuK10TurboClockRatioProperty(Node0(), Make<AmdK11CpuHardwareProvider>(0x200F31, kCpb))
                     .IsAvailable())
        << "family 11h never reports one";
}

TEST_F(K10PropertiesTest, FamilyFourteenProvidersLeaveBoostControlUncached) {
    cpu.msrs[0xC0010064] = 0x10;  // divisor 2.0
    northbridge.Set(0x18, 4, 0x15C, 0x4);
    northbridge.Set(0x18, 3, 0xD4, 0x10);
    auto provider = Make<AmdK14CpuHardwareProvider>(0x500F10, kCpb);
    EXPECT_FALSE(AmdCpuK10TurboClockRatioProperty(Node0(), provider).IsAvailable())
        << "the family 14h register list has no F4x15C";
    // F4x15C is not read, so P0 is taken as the base P-state.
    EXPECT_EQ(16000, provider->GetBaseRatio()) << "so the base P-state is P0";
}

TEST_F(K10PropertiesTest, BoostMultiplierOfFamilyFifteenCountsHalfStepsOnModelTwo) {
    cpu.msrs[0xC0010064] = 26;
    northbridge.Set(0x18, 4, 0x15C, 0x0B);
    // The leaves are set after construction but before Initialize, which is where they are read.
    // The node pointer is null here.
    auto provider = std::make_shared<AmdK15CpuHardwareProvider>(AmdIdentification(0x600F20), Node0(), nullptr, &kernel);
    cpu.Leaf(1, 0, 0x600F20);
    cpu.Leaf(0x80000007, 0, 0, 0, 0, kCpb);
    provider->SetMsrReadableTest([](uint32_t) { return true; });
    ASSERT_TRUE(provider->Initialize());
    AmdCpuK10TurboClockRatioProperty boost(Node0(), provider);
    ASSERT_TRUE(boost.IsAvailable());
    // Model 2 counts half steps, so fid 26 gives 500 × (26 + 16) = 21000, shown as x21.00.
    EXPECT_EQ("x21.00", boost.ToString());
}

TEST_F(K10PropertiesTest, HtcLimitInHalfDegreesAboveFiftyTwo) {
    // Bits 22..16 hold 0x3C = 60 half degrees, so 52 + 60 / 2 = 82 °C.
    northbridge.Set(0x18, 3, 0x64, 0x3C << 16 | 0x1);
    AmdK10HtcTempLimitProperty htc(Node0(), Make<AmdK10CpuHardwareProvider>(0x100FA0, 0));
    ASSERT_TRUE(htc.IsAvailable());
    EXPECT_EQ(82000, htc.GetValue());
    EXPECT_EQ("82.000000", htc.ToString());
    EXPECT_EQ("Hardware Thermal Control Temperature Limit", htc.GetName());
    EXPECT_EQ(9, htc.GetId());

    // With no dwords stored, the F3x64 read fails and the new provider has nothing cached.
    northbridge.dwords.clear();
    EXPECT_FALSE(AmdK10HtcTempLimitProperty(Node0(), Make<AmdK10CpuHardwareProvider>(0x100FA0, 0)).IsAvailable())
        << "F3x64 not cached";
}

// Inside a virtual machine no node is found: the provider reads the processor's MSRs only,
// never the PCI function a zeroed record would name (00:00.x), and a boosting processor's base
// P-state is unknown without F4x15C.
TEST_F(K10PropertiesTest, WithoutANodeOnlyTheProcessorsRegistersAreRead) {
    cpu.msrs[0xC0010064] = 20;  // P0: 18x
    cpu.msrs[0xC0010065] = 16;  // P1: 16x
    // These registers are stored at device 0x00, so a read through the zeroed record would find
    // them. The property being unavailable shows no such read happens.
    northbridge.Set(0x00, 3, 0x64, 0x3C << 16 | 0x1);
    northbridge.Set(0x00, 4, 0x15C, 0x7);
    for (const uint32_t power : {0u, kCpb}) {
        SCOPED_TRACE(power);
        cpu.Leaf(1, 0, 0x100FA0);
        cpu.Leaf(0x80000007, 0, 0, 0, 0, power);
        auto provider = std::make_shared<AmdK10CpuHardwareProvider>(AmdIdentification(0x100FA0), AmdNodeRecord{},
                                                                    &kernel);
        provider->SetMsrReadableTest([](uint32_t) { return true; });
        ASSERT_TRUE(provider->Initialize());
        EXPECT_FALSE(AmdK10HtcTempLimitProperty(AmdNodeRecord{}, provider).IsAvailable());
        EXPECT_FALSE(AmdCpuK10TurboClockRatioProperty(AmdNodeRecord{}, provider).IsAvailable());
        // Without boost, the base is P0, fid 20: (20 × 500 + 8000) = 18000. With boost, the base
        // is unknown and reported as 0.
        EXPECT_EQ(power == 0 ? 18000 : 0, provider->GetBaseRatio());
    }
}

TEST(AmdApuSystemBusProviderTest, HalvesTheMeasuredClock) {
    FakeKernelMode kernel;
    kernel.baseClockMhz = 200.0f;
    AmdApuSystemBusProvider bus(false, &kernel);
    // The measured 200 MHz clock is halved to give 100 MHz.
    bus.Update(nullptr);
    EXPECT_FLOAT_EQ(100.0f, bus.GetBusClock());
}

}  // namespace
