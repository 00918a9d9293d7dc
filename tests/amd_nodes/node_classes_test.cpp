// Which node class a processor gets, and the limit descriptor each key is given.
#include "amd/amd_carrizo_apu_node.h"
#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_zen_apu_nodes.h"
#include "amd/amd_zen_cpu_nodes.h"
#include "amd_node_fixture.h"
#include "scripted_amd_kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// One signature and the class CreateAmdCpuNode must pick for it.
struct ClassCase {
    uint32_t signature;
    const std::type_info& type;
};

// AmdIdentification derives family and model from the signature. 0x800F11 and 0x800F82 are family
// 0x17, models 0x01 and 0x08, and both map to AmdZen1CpuNode. 0x900F00 is family 0x18, model 0.
// 0x01A20F10 adds 0x1A to the base family 0xF, giving family 0x29. Like 0xB50F00, these fall back
// to AmdCpuNode.
const ClassCase kClassCases[] = {
    {0x660F01, typeid(AmdCarrizoApuNode)},  // Carrizo
    {0x670F00, typeid(AmdCarrizoApuNode)},  // Stoney Ridge
    {0x800F11, typeid(AmdZen1CpuNode)},     // Summit Ridge, stepping ignored
    {0x800F82, typeid(AmdZen1CpuNode)},     // Pinnacle Ridge
    {0x810F10, typeid(AmdZen1ApuNode)},     // Raven Ridge
    {0x820F01, typeid(AmdZen1ApuNode)},     // Dali
    {0x870F10, typeid(AmdZen2CpuNode)},     // Matisse
    {0x830F10, typeid(AmdZen2CpuNode)},     // Rome
    {0x860F01, typeid(AmdZen2ApuNode)},     // Renoir
    {0x8A0F00, typeid(AmdZen2ApuNode)},     // Mendocino
    {0xA20F12, typeid(AmdZen3CpuNode)},     // Vermeer
    {0xA00F11, typeid(AmdZen3CpuNode)},     // Milan
    {0xA50F00, typeid(AmdZen3ApuNode)},     // Cezanne
    {0xA40F41, typeid(AmdZen3ApuNode)},     // Rembrandt
    {0xA10F11, typeid(AmdZen4CpuNode)},     // Genoa
    {0xA60F12, typeid(AmdZen4CpuNode)},     // Raphael
    {0xA70F52, typeid(AmdZen4ApuNode)},     // Phoenix
    {0xB40F40, typeid(AmdZen5CpuNode)},     // Granite Ridge
    {0xB20F40, typeid(AmdZen5ApuNode)},     // Strix Point
    {0xB50F00, typeid(AmdCpuNode)},         // no class of its own
    {0x800F00 | 0x100000, typeid(AmdCpuNode)},
    {0x00A20F10 | 0x01000000, typeid(AmdCpuNode)},  // extended family bits beyond the key table
};

TEST(NodeClassesTest, TheKeyChoosesTheClass) {
    for (const ClassCase& c : kClassCases) {
        // No kernel is passed, so only creation is exercised. Comparing type_info names checks the
        // object's exact dynamic class, not just a base.
        const auto node = CreateAmdCpuNode(AmdIdentification(c.signature, 0), AmdNode(0));
        ASSERT_NE(nullptr, node);
        const AmdCpuNode& object = *node;
        EXPECT_EQ(std::string(c.type.name()), std::string(typeid(object).name()))
            << std::hex << "signature " << c.signature;
    }
}

// A plain node keeps the three blocks of every node and nothing else: no limits, no cores
// and, since its generation has no RSMU mailbox, no messages.
TEST(NodeClassesTest, AnUnknownGenerationIsAPlainNode) {
    // 0xB50F00 is family 0x1A, model 0x50.
    ScriptedAmdKernel kernel;
    const auto node = CreateAmdCpuNode(AmdIdentification(0xB50F00, 0), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    EXPECT_TRUE(node->GetCcds().empty());
    EXPECT_TRUE(node->GetEnabledCores().empty());
    EXPECT_EQ(0u, node->GetCcdMask());
    std::vector<uint32_t> bases;
    for (const SmnBlock* block : node->GetSmnBlocks()) {
        bases.push_back(block->GetBase());
    }
    EXPECT_EQ((std::vector<uint32_t>{0x59800, 0x5A000, 0x5D000}), bases);
    EXPECT_TRUE(node->GetMailboxData().empty());
    EXPECT_TRUE(kernel.sent.empty());
    const AmdLimitDescriptor& limits = node->GetLimitDescriptor();
    // OR-ing the fields checks at once that every register offset and both message ids are zero.
    EXPECT_EQ(0u, limits.tjMaxRegister | limits.tdpRegister | limits.boostRegister | limits.tjMaxMessage.messageId |
                      limits.tdpMessage.messageId);
}

// A key and package type with the limit descriptor expected for them; a zero register offset or
// message id means there is none.
struct LimitCase {
    uint32_t signature;
    int64_t packageType;
    AmdLimitDescriptor expected;
};

// Here the package type changes only the messages. 0x810F81 keeps boost register 0x494 for types
// 2, 0, 15 and -1. It uses 0x85/0x82 for type 2, 0x84/0x81 for 0 and 15, and nothing for -1.
// 0x810F10, another model, uses MP1 0x43 for both, and 0x800F82 has an all-zero descriptor.
const LimitCase kLimitCases[] = {
    {0xB40F40, 0, {0x574, 0x578, 0x584, {}, {}}},
    {0xB20F40, 1, {0xA08, 0xA0C, 0xA78, {0x85, kAmdMailboxRsmu}, {0x5F, kAmdMailboxMp1}}},
    {0xA10F11, 4, {0x6CC, 0x6D0, 0x6DC, {}, {}}},
    {0xA70F52, 0, {0, 0, 0x8F4, {0xE5, kAmdMailboxRsmu}, {0x5F, kAmdMailboxMp1}}},
    {0xA40F41, 1, {0, 0, 0x744, {0x5F, kAmdMailboxMp1}, {0x5F, kAmdMailboxMp1}}},
    {0xA50F00, 1, {0, 0, 0x630, {}, {0x12, kAmdMailboxRsmu}}},
    {0xA20F12, 0, {0x2B4, 0x2B8, 0x2C4, {}, {}}},
    {0x870F10, 0, {0x2B4, 0x2B8, 0x2C4, {}, {}}},
    {0x830F10, 4, {0x314, 0x318, 0x324, {}, {}}},
    {0x860F01, 1, {0, 0, 0x5D0, {}, {}}},
    {0x810F81, 2, {0, 0, 0x494, {0x85, kAmdMailboxRsmu}, {0x82, kAmdMailboxRsmu}}},
    {0x810F81, 0, {0, 0, 0x494, {0x84, kAmdMailboxRsmu}, {0x81, kAmdMailboxRsmu}}},
    {0x810F81, 15, {0, 0, 0x494, {0x84, kAmdMailboxRsmu}, {0x81, kAmdMailboxRsmu}}},
    {0x810F81, -1, {0, 0, 0x494, {}, {}}},
    {0x810F10, 1, {0, 0, 0x494, {0x43, kAmdMailboxMp1}, {0x43, kAmdMailboxMp1}}},
    {0x800F82, 2, {}},
};

// Each case gets a fresh kernel and compares every field separately, so a mismatch names the
// field.
TEST(NodeClassesTest, LimitDescriptorByKeyAndPackageType) {
    for (const LimitCase& c : kLimitCases) {
        ScriptedAmdKernel kernel;
        const auto node = CreateAmdCpuNode(AmdIdentification(c.signature, c.packageType), AmdNode(0), &kernel);
        ASSERT_TRUE(node->Initialize());
        const AmdLimitDescriptor& d = node->GetLimitDescriptor();
        SCOPED_TRACE(testing::Message() << std::hex << "signature " << c.signature << " package type "
                                        << std::dec << c.packageType);
        EXPECT_EQ(c.expected.tjMaxRegister, d.tjMaxRegister);
        EXPECT_EQ(c.expected.tdpRegister, d.tdpRegister);
        EXPECT_EQ(c.expected.boostRegister, d.boostRegister);
        EXPECT_EQ(c.expected.tjMaxMessage.messageId, d.tjMaxMessage.messageId);
        EXPECT_EQ(c.expected.tjMaxMessage.mailbox, d.tjMaxMessage.mailbox);
        EXPECT_EQ(c.expected.tdpMessage.messageId, d.tdpMessage.messageId);
        EXPECT_EQ(c.expected.tdpMessage.mailbox, d.tdpMessage.mailbox);
    }
}

// Up to CCD 7 the offset is id * 0x2000000; from 8 on it is (id + 5) * 0x2000000. So 8 gives 13 *
// 0x2000000 = 0x1A000000, 11 gives 0x20000000, and 15 gives 0x28000000.
TEST(NodeClassesTest, CcdOffsets) {
    EXPECT_EQ(0u, AmdCpuNode::CcdOffset(0));
    EXPECT_EQ(0x2000000u, AmdCpuNode::CcdOffset(1));
    EXPECT_EQ(0xE000000u, AmdCpuNode::CcdOffset(7));
    EXPECT_EQ(0x1A000000u, AmdCpuNode::CcdOffset(8));
    EXPECT_EQ(0x20000000u, AmdCpuNode::CcdOffset(11));
    EXPECT_EQ(0x28000000u, AmdCpuNode::CcdOffset(15));
}

}  // namespace
