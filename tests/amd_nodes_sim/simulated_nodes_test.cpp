// The SMU nodes on the simulated AMD machines through the real path: run under
// "scripts/simrun <machine> --", every SMN read, PCI read and SMU message goes over
// /dev/pelmix_drv to the driver core and the machine's nodes and SMUs. The expectations are
// worked out by hand from the descriptions in sim/machines/; every machine of
// simulated_machines.txt has a row here.
#include "amd/amd_carrizo_apu_node.h"
#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_zen_apu_nodes.h"
#include "amd/amd_zen_cpu_nodes.h"
#include "node_scan.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_access.h"
#include "platform/forked_child.h"
#include "realpath/simulated_machine_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

struct CcdExpectation {
    uint32_t id;
    std::vector<uint32_t> enabledCores;   // core ids within the CCD
    std::vector<uint32_t> disabledCores;  // records of cores that are present but not enabled
};

struct DwordExpectation {
    uint32_t base;
    uint32_t offset;
    uint32_t value;
};

struct ReplyExpectation {
    uint32_t mailbox;
    uint32_t message;
    uint32_t firstArgument;
    bool valid;
    uint32_t output0;
};

struct NodeExpectation {
    const std::type_info* type;
    uint32_t rootBus;
    std::vector<CcdExpectation> ccds;
    std::vector<uint32_t> blocks;  // bases, ascending
    AmdLimitDescriptor limits;
    std::vector<DwordExpectation> dwords;
    // Tctl (bits 31:21 of the node's temperature register, in 1/8 degree) lies in this range of
    // degrees; {0, 0}: not checked.
    std::pair<double, double> tctl;
    size_t mailboxRecords;
    std::vector<ReplyExpectation> replies;
};

struct MachineExpectation {
    const char* machine;
    std::vector<NodeExpectation> nodes;
};

constexpr uint32_t R = kAmdMailboxRsmu;
constexpr uint32_t H = kAmdMailboxHsmp;
constexpr uint32_t M = kAmdMailboxMp1;

std::vector<uint32_t> Cores(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ids;
    for (uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Matisse, one node on root bus 0. Fuses 0x5D218: CCDs 0 and 1 (bits 23:22); 00:18.1 0x300
// enables all eight cores of both; no core fused off at 0x30081D98 / 0x32081D98. Limits at
// 0x2B4/0x2B8/0x2C4 of block 0x5D000. Package type 2, codename 12. R 06 and R 08 are the
// generation's PM-table base (its low dword) and version messages; the others answer as the
// SMU line says.
NodeExpectation Matisse3950x(std::vector<ReplyExpectation> replies) {
    return {&typeid(AmdZen2CpuNode),
            0,
            {{0, Cores(0, 7), {}}, {1, Cores(0, 7), {}}},
            {0x59800, 0x5A000, 0x5D000, 0x30081800, 0x32081800},
            {0x2B4, 0x2B8, 0x2C4, {}, {}},
            {{0x5D000, 0x218, 0x00C00000}, {0x5D000, 0x2B4, 0x00017C00}, {0x5D000, 0x2B8, 0x348},
             {0x5D000, 0x2C4, 0x01780000}, {0x59800, 0x8, 0}, {0x30081800, 0x598, 0}, {0x32081800, 0x598, 0}},
            {38, 76},
            9,
            std::move(replies)};
}

const MachineExpectation kMachines[] = {
    {"ryzen9-3950x",
     {Matisse3950x({{R, 0x02, 0, true, 0x002E3600},
                    {R, 0x06, 0, true, 0xDCE80000},
                    {R, 0x08, 0, true, 0x240803},
                    {R, 0x59, 0, true, 0x168},
                    {R, 0x6C, 0, true, 1},
                    {R, 0x6E, 0, true, 0x5F},
                    {R, 0x6F, 0, true, 0},
                    {M, 0x23, 0, true, 0},
                    {M, 0x2C, 0, true, 0x1D6}})}},
    // The same machine whose SMU refuses R 59 with 0xFF and never answers M 2C (tests/amd_nodes_sim/
    // faulty-smu.overrides): those records stay invalid with a zero reply, the others answer.
    {"ryzen9-3950x-faulty-smu",
     {Matisse3950x({{R, 0x02, 0, true, 0x002E3600},
                    {R, 0x59, 0, false, 0},
                    {R, 0x6E, 0, true, 0x5F},
                    {M, 0x23, 0, true, 0},
                    {M, 0x2C, 0, false, 0}})}},
};

// The reported temperature register of a node and its reading in degrees.
constexpr uint32_t kZenThermalBlock = 0x59800;
constexpr uint32_t kCarrizoThermalBlock = 0xD8200C00;
constexpr uint32_t kCarrizoTctlOffset = 0xA4;

double TctlDegrees(uint32_t value) { return (value >> 21) / 8.0; }

const MachineExpectation* CurrentMachine() {
    const std::string name = SimulatedMachineName();
    for (const MachineExpectation& m : kMachines) {
        if (name == m.machine) {
            return &m;
        }
    }
    return nullptr;
}

class SimulatedNodes : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not '"
                                     << SimulatedMachineName() << "'";
        kernel = ardentis::ProcessKernelMode();
        ReadCpuIdentification(kernel, identification);
        records = ScanAmdNodes(kernel);
        ASSERT_EQ(expected->nodes.size(), records.size());
        for (const AmdNodeRecord& record : records) {
            nodes.push_back(CreateAmdCpuNode(identification, record));
            ASSERT_TRUE(nodes.back()->Initialize());
        }
    }

    const MachineExpectation* expected = nullptr;
    IKernelMode* kernel = nullptr;
    CpuIdentification identification;
    std::vector<AmdNodeRecord> records;
    std::vector<std::shared_ptr<AmdCpuNode>> nodes;
};

TEST_F(SimulatedNodes, ClassAndRootComplex) {
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        const NodeExpectation& e = expected->nodes[n];
        EXPECT_EQ(std::string(e.type->name()), std::string(typeid(*nodes[n]).name()));
        EXPECT_EQ(e.rootBus, records[n].rootComplex.bus);
        EXPECT_TRUE(records[n].rootComplex.valid);
    }
}

TEST_F(SimulatedNodes, CcdsAndEnabledCores) {
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        const NodeExpectation& e = expected->nodes[n];
        const std::vector<CcdRecord>& ccds = nodes[n]->GetCcds();
        ASSERT_EQ(e.ccds.size(), ccds.size());
        uint32_t earlierRecords = 0;
        std::vector<uint32_t> expectedEnabled;
        for (size_t i = 0; i < ccds.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "CCD " << ccds[i].id);
            EXPECT_EQ(e.ccds[i].id, ccds[i].id);
            EXPECT_EQ(i, ccds[i].index);
            std::vector<uint32_t> enabled;
            std::vector<uint32_t> disabled;
            for (const CoreRecord& core : ccds[i].cores) {
                (core.disabled ? disabled : enabled).push_back(core.id);
            }
            EXPECT_EQ(e.ccds[i].enabledCores, enabled);
            EXPECT_EQ(e.ccds[i].disabledCores, disabled);
            for (uint32_t id : enabled) expectedEnabled.push_back(id + earlierRecords);
            earlierRecords += static_cast<uint32_t>(ccds[i].cores.size());
        }
        std::vector<uint32_t> enabledIds;
        for (const CoreRecord& core : nodes[n]->GetEnabledCores()) enabledIds.push_back(core.id);
        EXPECT_EQ(expectedEnabled, enabledIds);
    }
}

TEST_F(SimulatedNodes, BlocksAndLimits) {
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        const NodeExpectation& e = expected->nodes[n];
        std::vector<uint32_t> bases;
        for (const SmnBlock* block : nodes[n]->GetSmnBlocks()) bases.push_back(block->GetBase());
        EXPECT_EQ(e.blocks, bases);
        for (const DwordExpectation& d : e.dwords) {
            uint32_t value = 0;
            ASSERT_TRUE(nodes[n]->ReadCachedSmn(d.base, d.offset, value));
            EXPECT_EQ(d.value, value) << std::hex << "SMN 0x" << d.base << " + 0x" << d.offset;
        }
        const AmdLimitDescriptor& limits = nodes[n]->GetLimitDescriptor();
        EXPECT_EQ(e.limits.tjMaxRegister, limits.tjMaxRegister);
        EXPECT_EQ(e.limits.tdpRegister, limits.tdpRegister);
        EXPECT_EQ(e.limits.boostRegister, limits.boostRegister);
        EXPECT_EQ(e.limits.tjMaxMessage.messageId, limits.tjMaxMessage.messageId);
        EXPECT_EQ(e.limits.tjMaxMessage.mailbox, limits.tjMaxMessage.mailbox);
        EXPECT_EQ(e.limits.tdpMessage.messageId, limits.tdpMessage.messageId);
        EXPECT_EQ(e.limits.tdpMessage.mailbox, limits.tdpMessage.mailbox);
    }
}

TEST_F(SimulatedNodes, MailboxReplies) {
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        const NodeExpectation& e = expected->nodes[n];
        EXPECT_EQ(e.mailboxRecords, nodes[n]->GetMailboxData().size());
        for (const ReplyExpectation& r : e.replies) {
            uint32_t args[6] = {r.firstArgument, 0, 0, 0, 0, 0};
            EXPECT_EQ(r.valid, nodes[n]->LookupMailboxReply(r.mailbox, r.message, args))
                << std::hex << "mailbox " << r.mailbox << " message 0x" << r.message;
            EXPECT_EQ(r.output0, args[0]) << std::hex << "mailbox " << r.mailbox << " message 0x" << r.message;
        }
    }
}

// The temperature register sensors register: read at set-up, re-read by every Update.
TEST_F(SimulatedNodes, UpdateRereadsTheRegisteredTemperature) {
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "node " << n);
        const NodeExpectation& e = expected->nodes[n];
        if (e.tctl.second == 0) {
            continue;
        }
        const bool carrizo = e.type == &typeid(AmdCarrizoApuNode);
        const uint32_t base = carrizo ? kCarrizoThermalBlock : kZenThermalBlock;
        const uint32_t offset = carrizo ? kCarrizoTctlOffset : 0;
        ASSERT_TRUE(nodes[n]->RegisterSmnRegister(base, offset));
        for (int pass = 0; pass < 2; ++pass) {
            uint32_t value = 0;
            ASSERT_TRUE(nodes[n]->ReadCachedSmn(base, offset, value));
            EXPECT_GE(TctlDegrees(value), e.tctl.first) << std::hex << value;
            EXPECT_LE(TctlDegrees(value), e.tctl.second) << std::hex << value;
            nodes[n]->Update(kernel);
        }
    }
}

// While another tool holds "Access_PCI" longer than the client waits, every SMN read of the
// node fails: its blocks keep zeros and still answer, no CCD is found; the mailbox messages,
// which take no lock in the client, still get their replies. Once the lock is free, Update
// brings the registered registers in.
TEST_F(SimulatedNodes, BlockReadsFailWhileAnotherToolHoldsThePciLock) {
    REQUIRE_SIMULATED_MACHINE("ryzen9-3950x");
    ardentis::test::ForkedChild holder([](const ardentis::test::ChildChannel& channel) {
        HardwareLock lock(LockKind::AccessPci, -1);
        channel.Send(lock.IsLocked() ? 'L' : 'F');
        channel.Receive();
    });
    ASSERT_EQ('L', holder.Receive());
    const auto node = CreateAmdCpuNode(identification, records[0]);
    ASSERT_TRUE(node->Initialize());
    EXPECT_TRUE(node->GetCcds().empty());
    EXPECT_EQ(3u, node->GetSmnBlocks().size());
    uint32_t value = 0xDEAD;
    ASSERT_TRUE(node->ReadCachedSmn(0x5D000, 0x2B4, value));
    EXPECT_EQ(0u, value);
    ASSERT_TRUE(node->ReadCachedSmn(0x59800, 0, value));
    EXPECT_EQ(0u, value);
    uint32_t args[6] = {};
    EXPECT_TRUE(node->LookupMailboxReply(kAmdMailboxRsmu, 0x6E, args));
    EXPECT_EQ(0x5Fu, args[0]);

    ASSERT_TRUE(node->RegisterSmnRegister(0x5D000, 0x2B4));
    holder.Send('R');
    holder.Wait();
    node->Update(kernel);
    ASSERT_TRUE(node->ReadCachedSmn(0x5D000, 0x2B4, value));
    EXPECT_EQ(0x00017C00u, value);
}

}  // namespace
