// TDP, TjMax and the boost multipliers from a node's limit registers and SMU replies, the Zen
// temperatures from its thermal block, and the Zen bus clock.
#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_k17_system_bus_provider.h"
#include "amd/amd_zen_properties.h"
#include "amd/amd_zen_temp_sensors.h"
#include "amd_nodes/amd_node_fixture.h"
#include "amd_nodes/scripted_amd_kernel.h"
#include "support/fake_kernel_mode.h"
#include "support/smu_mailbox_addresses.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ardentis::test;

// The base to which each key's boost, TjMax and TDP register offsets are added in the SMN map the
// scripted kernel answers.
constexpr uint32_t kFuseBlock = 0x5D000;
// The base of the thermal registers: Tctl at +0, the trip status at +8 and the CCD slots from
// +0x154, four bytes apart.
constexpr uint32_t kThermalBlock = 0x59800;

// A thread of a processor of that signature on a node that the scripted kernel answers.
struct ZenThread {
    // The members are initialized in declaration order, so the node is built from the finished id
    // and the provider from both. Initialize runs only after the provider exists. EXPECT rather
    // than ASSERT lets a failed initialization still reach the checks of the calling test.
    ZenThread(uint32_t signature, int64_t packageType, ScriptedAmdKernel& kernel)
        : id(AmdIdentification(signature, packageType)),
          node(CreateAmdCpuNode(id, AmdNode(0), &kernel)),
          provider(std::make_shared<AmdK17CpuHardwareProvider>(id, CThreadIndex::CThreadInfo{}, AmdNode(0), node,
                                                               &kernel)) {
        EXPECT_TRUE(node->Initialize());
    }

    CpuIdentification id;
    std::shared_ptr<AmdCpuNode> node;
    std::shared_ptr<AmdK17CpuHardwareProvider> provider;
};

// low and high are the two dwords at the key's offset and offset + 4. The multiplier field counts
// quarter steps. For example, 0x01780000 bits 24:17 = 188 gives x47.00, and the pair with high
// 0x15 has bits 36:29 = 168, which gives x42.00.
TEST(ZenLimits, BoostMultiplierFieldByKey) {
    const struct {
        uint32_t signature;
        uint32_t offset;
        uint32_t low;
        uint32_t high;
        bool available;
        const char* text;
    } rows[] = {
        {0xA20F10, 0x2C4, 0x00005A00, 0, true, "x0.00"},  // bits 24:17: nothing there, still shown
        {0xA10F10, 0x6DC, 0x00005A00, 0, true, "x0.50"},  // bits 20:13 = 2
        {0x870F10, 0x2C4, 0x01780000, 0, true, "x47.00"},
        {0x860F00, 0x5D0, 0x00000000, 0x15, true, "x42.00"},  // bits 36:29 of the pair
        {0x800F11, 0, 0, 0, false, ""},                        // no boost register
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.signature);
        // A fresh kernel per row keeps one key's register values from answering another key's
        // reads.
        ScriptedAmdKernel kernel;
        kernel.smn[kFuseBlock + row.offset] = row.low;
        kernel.smn[kFuseBlock + row.offset + 4] = row.high;
        ZenThread thread(row.signature, 2, kernel);
        AmdCpuZenTurboClockRatioProperty boost(thread.provider);
        EXPECT_EQ(row.available, boost.IsAvailable());
        if (row.available) {
            EXPECT_EQ(row.text, boost.ToString());
        }
        AmdCpuZenCompactTurboClockRatioProperty compact(thread.provider);
        // The compact-core property is checked on every row, including those whose regular boost
        // is unavailable.
        EXPECT_FALSE(compact.IsAvailable()) << "only Strix Point has compact cores";
    }
}

// The two core types are read from the register pair at 0x3820000 + 0xA78 and + 0xA7C, not from
// the fuse block. The compact property has its own name.
TEST(ZenLimits, StrixPointBoostsOfBothCoreTypes) {
    ScriptedAmdKernel kernel;
    kernel.smn[0x3820000 + 0xA78] = 0x51FE0000;
    kernel.smn[0x3820000 + 0xA7C] = 0x0000000A;
    ZenThread thread(0xB20F40, 1, kernel);
    AmdCpuZenTurboClockRatioProperty boost(thread.provider);
    AmdCpuZenCompactTurboClockRatioProperty compact(thread.provider);
    ASSERT_TRUE(boost.IsAvailable());
    ASSERT_TRUE(compact.IsAvailable());
    EXPECT_EQ("x51.00", boost.ToString());
    EXPECT_EQ("x33.00", compact.ToString());
    EXPECT_EQ("Compact Core Boost Multiplier", compact.GetName());
}

TEST(ZenLimits, TjMaxFromTheLimitRegisterOrTheSmuReplies) {
    {
        ScriptedAmdKernel kernel;
        // 0x17C00 >> 10 = 0x5F = 95 degrees, returned as 95000 thousandths and printed with six
        // decimals in whole degrees.
        kernel.smn[kFuseBlock + 0x2B4] = 0x00017C00;  // bits 16:10 = 95
        ZenThread matisse(0x870F10, 2, kernel);
        AmdZenTjMaxProperty tjMax(matisse.provider);
        ASSERT_TRUE(tjMax.IsAvailable());
        EXPECT_EQ(95000, tjMax.GetValue());
        EXPECT_EQ("95.000000", tjMax.ToString());
    }
    {
        // Phoenix: the RSMU reply 0xE5; a reply of 0 falls back to the MP1 TDP message.
        ScriptedAmdKernel kernel;
        kernel.replies[{kApuRsmu.cmd, 0xE5}] = {0, {0x5F, 0, 0, 0, 0, 0}};
        ZenThread phoenix(0xA70F41, 4, kernel);
        AmdZenTjMaxProperty tjMax(phoenix.provider);
        ASSERT_TRUE(tjMax.IsAvailable());
        EXPECT_EQ(95000, tjMax.GetValue());
    }
    {
        ScriptedAmdKernel kernel;
        // The RSMU reply of 0 sends the lookup to the MP1 message. The low half of that reply,
        // 0x64 = 100, becomes 100000.
        kernel.replies[{kApuRsmu.cmd, 0xE5}] = {0, {0, 0, 0, 0, 0, 0}};
        kernel.replies[{kApuMp1V13.cmd, 0x5F}] = {0, {0x00230064, 0, 0, 0, 0, 0}};
        ZenThread phoenix(0xA70F41, 4, kernel);
        AmdZenTjMaxProperty tjMax(phoenix.provider);
        ASSERT_TRUE(tjMax.IsAvailable());
        EXPECT_EQ(100000, tjMax.GetValue());
    }
    {
        // Cezanne's only reply is its TDP in whole watts in the high half: no TjMax.
        ScriptedAmdKernel kernel;
        kernel.replies[{kApuRsmu.cmd, 0x12}] = {0, {0x002D0000, 0, 0, 0, 0, 0}};
        ZenThread cezanne(0xA50F00, 0, kernel);
        AmdZenTjMaxProperty tjMax(cezanne.provider);
        EXPECT_FALSE(tjMax.IsAvailable());
        // The high half 0x2D = 45 W becomes 45000 milliwatts.
        EXPECT_EQ(45000, cezanne.provider->GetTdp());
    }
}

// TDP is returned in milliwatts. A reply carries the watts in its high half, so 0x0069C000 gives
// 105 and the fraction below is dropped. A register field is read at its own bits, for example
// 0x00055000 bits 20:11 = 170.
TEST(ZenLimits, TdpFromTheReplyOrTheRegister) {
    const struct {
        uint32_t signature;
        uint32_t reply;     // of the TDP message, where the key asks one
        uint32_t register_; // at the TDP register, where the key has one
        int64_t tdp;
    } rows[] = {
        {0xA70F41, 0x00690000, 0, 105000},
        {0xA70F41, 0x0069C000, 0, 105000},   // the fraction is dropped
        {0x870F10, 0, 0x348, 105000},        // bits 11:3
        {0xA60F12, 0, 0x00055000, 170000},   // bits 20:11
        {0xA10F11, 0, 0x00001900, 200000},   // bits 14:5
        {0x800F11, 0, 0x348, 0},             // Summit Ridge has no TDP source
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.signature);
        ScriptedAmdKernel kernel;
        kernel.replies[{kApuMp1V13.cmd, 0x5F}] = {0, {row.reply, 0, 0, 0, 0, 0}};
        const AmdLimitDescriptor limits = LookupAmdLimitDescriptor(row.signature & ~0xFu, 2);
        // Only a key whose descriptor names a TDP register gets a value written there, so
        // reply-only keys read nothing from the fuse block.
        if (limits.tdpRegister != 0) {
            kernel.smn[kFuseBlock + limits.tdpRegister] = row.register_;
        }
        ZenThread thread(row.signature, 0, kernel);
        EXPECT_EQ(row.tdp, thread.provider->GetTdp());
    }
    FakeKernelMode noHardware;
    // A provider without a node returns 0 for TDP instead of reading a register.
    AmdK17CpuHardwareProvider withoutNode(AmdIdentification(0x870F10, 2), {}, AmdNode(0), nullptr, &noHardware);
    EXPECT_EQ(0, withoutNode.GetTdp());
}

// The Tctl dword 0x3D180000 decodes to 12000. The Tdie sensor subtracts its 20000 offset, giving
// −8000. The status dword 0xA sets the critical and warning bits but not the throttling bit.
TEST(ZenTemperatures, TctlTdieAndTripStatusFromTheThermalBlock) {
    ScriptedAmdKernel kernel;
    kernel.smn[kThermalBlock] = 0x3D180000;
    kernel.smn[kThermalBlock + 8] = 0x0000000A;  // critical and warning
    ZenThread thread(0x800F11, 2, kernel);
    AmdZenTctlTempSensor tctl(thread.node, false, 0, 0);
    AmdZenTctlTempSensor tdie(thread.node, true, 0, 20000);
    // A sensor with kNoNode drops the index from its name. It is only named, never updated.
    AmdZenTctlTempSensor package(thread.node, true, AmdZenTctlTempSensor::kNoNode, 0);
    ASSERT_TRUE(tctl.Update(nullptr));
    ASSERT_TRUE(tdie.Update(nullptr));
    EXPECT_EQ(12000, tctl.GetValue());
    EXPECT_EQ(-8000, tdie.GetValue());
    EXPECT_TRUE(tctl.IsCritical());
    EXPECT_TRUE(tctl.HasWarning());
    EXPECT_FALSE(tctl.IsThrottling());
    EXPECT_EQ("Tctl #0 Temperature", tctl.GetName());
    EXPECT_EQ("Tdie #0 Temperature", tdie.GetName());
    EXPECT_EQ("Tdie Temperature", package.GetName());
    EXPECT_EQ(3, tctl.GetKind());
    EXPECT_EQ(2, tdie.GetKind());
}

// Bit 11 (0x800) marks a slot valid, and the low bits hold eighths of a degree less the 49000
// offset. 0x91C gives 0x11C = 284 eighths = 35.5, and 35.5 − 49 = −13.5. Slot 1 reads four bytes
// past the base.
TEST(ZenTemperatures, CcdRegisterCountsOnlyWithItsValidBit) {
    ScriptedAmdKernel kernel;
    kernel.smn[kThermalBlock + 0x154] = 0x0000091C;      // slot 0: valid, 284 eighths
    kernel.smn[kThermalBlock + 0x154 + 4] = 0x0000011C;  // slot 1: no valid bit
    ZenThread thread(0x870F10, 2, kernel);
    AmdZenDieTempSensor slot0(thread.node, 0, 0x154, 49000);
    AmdZenDieTempSensor slot1(thread.node, 1, 0x154, 49000);
    slot0.Probe(nullptr);
    slot1.Probe(nullptr);
    EXPECT_TRUE(slot0.IsValidAtCreation());
    EXPECT_EQ(-13500, slot0.GetValue());
    EXPECT_FALSE(slot1.IsValidAtCreation());
    EXPECT_EQ("Tccd #1 Temperature", slot1.GetName());
    EXPECT_EQ(4, slot0.GetKind());
}

// A measured reference near 25 MHz is scaled by four: 25 becomes 100 and 23.5 becomes 94. Values
// of 23 and 28 fall outside that window and are returned unchanged, as is 99.8.
TEST(ZenBusClock, AMeasuredReferenceOf25MHzIsThe100MHzBus) {
    const struct {
        float measured;
        float bus;
    } rows[] = {{25.0f, 100.0f}, {23.5f, 94.0f}, {23.0f, 23.0f}, {28.0f, 28.0f}, {99.8f, 99.8f}};
    for (const auto& row : rows) {
        FakeKernelMode kernel;
        kernel.baseClockMhz = row.measured;
        AmdK17SystemBusProvider bus(&kernel);
        bus.Update({});
        EXPECT_FLOAT_EQ(row.bus, bus.GetBusClock()) << row.measured;
    }
}

}  // namespace
