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
            {34, 76},
            9,
            std::move(replies)};
}

// The APU list after its head: R 06 (Renoir's generations: the PM-table version), R 0D to
// R 82 as the SMU line gives them, R 66 (the PM-table base, low dword).
std::vector<ReplyExpectation> ApuList(uint32_t version, uint32_t tableBase, uint32_t r11, uint32_t r12, uint32_t r13) {
    return {{R, 0x06, 0, true, version}, {R, 0x0D, 0, true, 0},     {R, 0x0E, 0, true, 0},
            {R, 0x0F, 0, true, 0},       {R, 0x11, 0, true, r11},   {R, 0x12, 0, true, r12},
            {R, 0x15, 0, true, 0},       {R, 0x16, 0, true, 0},     {R, 0x13, 0, true, r13},
            {R, 0x14, 0, true, 0},       {R, 0x1E, 0, true, 0},     {R, 0x66, 0, true, tableBase},
            {R, 0x82, 0, true, 0}};
}

std::vector<ReplyExpectation> operator+(std::vector<ReplyExpectation> a, const std::vector<ReplyExpectation>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Zen and Zen+ desktop dies: one CCD of eight cores (F1x300, fuses at 0x5D25C), no limits of
// their own; R 02, M 36 and M 3A as the SMU line gives them.
NodeExpectation ZeppelinDie(uint32_t rootBus, std::pair<double, double> tctl, uint32_t m3a) {
    return {&typeid(AmdZen1CpuNode),
            rootBus,
            {{0, Cores(0, 7), {}}},
            {0x59800, 0x5A000, 0x5D000},
            {},
            {{0x59800, 0x8, 0}, {0x5D000, 0x25C, 0}},
            tctl,
            3,
            {{R, 0x02, 0, true, 0x002B3700}, {M, 0x36, 0, true, 0}, {M, 0x3A, 0, true, m3a}}};
}

// Genoa socket: CCDs 0, 3, 8 and 11 (0x5D3B8 = 0x42400000: bits 22, 25, 30; 0x5D3BC = 2: bit
// 33), cores 0-3 of eight enabled in each (F1x140 / F1x148 bytes 0x0F). Limits at 0x6CC/0x6D0/
// 0x6DC. Package type 4, codename 26: R 04 is the PM-table base, R 05 the version.
NodeExpectation GenoaSocket(uint32_t rootBus, std::pair<double, double> tctl, uint32_t tableBase) {
    return {&typeid(AmdZen4CpuNode),
            rootBus,
            {{0, Cores(0, 3), Cores(4, 7)},
             {3, Cores(0, 3), Cores(4, 7)},
             {8, Cores(0, 3), Cores(4, 7)},
             {11, Cores(0, 3), Cores(4, 7)}},
            {0x59800, 0x5A000, 0x5D000, 0x73000, 0x30081800, 0x36081800, 0x4A081800, 0x50081800},
            {0x6CC, 0x6D0, 0x6DC, {}, {}},
            {{0x5D000, 0x3B8, 0x42400000}, {0x5D000, 0x3BC, 2}, {0x5D000, 0x6CC, 0x00019000},
             {0x5D000, 0x6D0, 0x1900}, {0x5D000, 0x6DC, 0x00128000}, {0x4A081800, 0x4D0, 0}},
            tctl,
            9,
            {{R, 0x02, 0, true, 0x00475A00}, {R, 0x04, 0, true, tableBase}, {R, 0x05, 0, true, 0x470304},
             {R, 0x35, 0, true, 0}, {R, 0x5C, 0, true, 0}, {R, 0x6D, 0, true, 0x64}, {R, 0x6E, 0, true, 0},
             {M, 0x23, 0, true, 0}, {M, 0x2C, 0, true, 0xC8}}};
}

// Raphael and Granite Ridge desktops: both CCDs (0x5D3BC bits 23:22), all sixteen cores
// (F1x140 = 0xFFFF), limits at 0x574/0x578/0x584. Package type 0: R D8 ... R 6E, M 23, M 2C;
// R 04 is the PM-table base, R 05 the version.
NodeExpectation TwoCcdDesktop(const std::type_info& type, uint32_t ccdBase, uint32_t tctlMax, uint32_t r02,
                              uint32_t version) {
    return {&type,
            0,
            {{0, Cores(0, 7), {}}, {1, Cores(0, 7), {}}},
            {0x59800, 0x5A000, 0x5D000, 0x73000, ccdBase, ccdBase + 0x2000000},
            {0x574, 0x578, 0x584, {}, {}},
            {{0x5D000, 0x3BC, 0x00C00000}, {0x5D000, 0x574, 0x005F0000}, {0x5D000, 0x578, 0x00055000},
             {0x5D000, 0x584, 0x07200000}},
            {36, static_cast<double>(tctlMax)},
            13,
            {{R, 0x02, 0, true, r02}, {R, 0xD8, 0, true, 0}, {R, 0xDD, 0, true, 0}, {R, 0xCE, 0, true, 1},
             {R, 0xCF, 0, true, 0}, {R, 0x04, 0, true, 0xDDE00000}, {R, 0x05, 0, true, version},
             {R, 0x35, 0, true, 0}, {R, 0x5C, 0, true, 0}, {R, 0x6D, 0, true, 0x5F}, {R, 0x6E, 0, true, 0},
             {M, 0x23, 0, true, 0}, {M, 0x2C, 0, true, 0x226}}};
}

// Strix Point: limits in the block at 0x3820000 (0xA08/0xA0C/0xA78, TjMax from R 85, TDP from
// M 5F); enabled cores F1x140, fused-off positions at 0x3820AB0 from bit 5. Package type 1,
// codename 36: R 85, R E5, M 5F, then the APU list (version 0x5D0008, base 0xBE000000).
NodeExpectation StrixPoint(std::vector<uint32_t> cores, uint32_t boostRegister) {
    return {&typeid(AmdZen5ApuNode),
            0,
            {{0, std::move(cores), {}}},
            {0x59800, 0x5A000, 0x3820000},
            {0xA08, 0xA0C, 0xA78, {0x85, R}, {0x5F, M}},
            {{0x3820000, 0xA0C, 0x1C000000}, {0x3820000, 0xA78, boostRegister}, {0x3820000, 0xA7C, 0xA}},
            {40, 96},
            17,
            std::vector<ReplyExpectation>{{R, 0x02, 0, true, 0x005D5300},
                                          {R, 0x85, 0, true, 0x64},
                                          {R, 0xE5, 0, true, 0x64},
                                          {M, 0x5F, 0, true, 0x001C0000}} +
                ApuList(0x5D0008, 0xBE000000, 0xC350, 0xD6D8, 0xB798)};
}

const MachineExpectation kMachines[] = {
    // Summit Ridge, package type 2 (codename 3): all eight cores; M 3A answers 5Fh.
    {"ryzen7-1800x", {ZeppelinDie(0, {52, 88}, 0x5F)}},
    // Whitehaven, package type 7 (codename 2): two dies, root complexes on buses 00 and 40.
    {"threadripper-1950x", {ZeppelinDie(0, {58, 92}, 0x44), ZeppelinDie(0x40, {55, 84}, 0x44)}},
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
    // Vermeer (model group 20h: the primary fuse pair), package type 2 (codename 23). F1x300 =
    // 0xDB3F: CCD 0 enables cores 0-5, CCD 1 cores 0, 1, 3, 4, 6, 7; every position present. R 06
    // is the PM-table base, R 08 the version.
    {"ryzen9-5900x",
     {{&typeid(AmdZen3CpuNode),
       0,
       {{0, Cores(0, 5), {6, 7}}, {1, {0, 1, 3, 4, 6, 7}, {2, 5}}},
       {0x59800, 0x5A000, 0x5D000, 0x30081800, 0x32081800},
       {0x2B4, 0x2B8, 0x2C4, {}, {}},
       {{0x5D000, 0x2B4, 0x00016800}, {0x5D000, 0x2B8, 0x348}, {0x5D000, 0x2C4, 0x01800000}},
       {36, 80},
       9,
       {{R, 0x02, 0, true, 0x00384500},
        {R, 0x06, 0, true, 0xDCF00000},
        {R, 0x08, 0, true, 0x380805},
        {R, 0x59, 0, true, 0x168},
        {R, 0x6C, 0, true, 1},
        {R, 0x6E, 0, true, 0x5A},
        {R, 0x6F, 0, true, 0},
        {M, 0x23, 0, true, 0},
        {M, 0x2C, 0, true, 0x1E0}}}}},
    // Raphael: model group 60h; CCD registers at 0x30081800 + CCD offset, fuses at +0x4D0.
    {"ryzen9-7950x", {TwoCcdDesktop(typeid(AmdZen4CpuNode), 0x30081800, 92, 0x00545D00, 0x540208)}},
    // Granite Ridge: model group 40h; CCD registers at 0x304A0000 + CCD offset, fuses at +0x3DC.
    {"ryzen9-9950x", {TwoCcdDesktop(typeid(AmdZen5CpuNode), 0x304A0000, 90, 0x00623500, 0x620205)}},
    // Renoir (codename 13): eight cores (F1x300 0xFF, fuses at 0x5D3E8 from bit 11); only a
    // boost register (0x5D0); the APU list with version 0x370005 and base 0xBCE00000.
    {"renoir-laptop",
     {{&typeid(AmdZen2ApuNode),
       0,
       {{0, Cores(0, 7), {}}},
       {0x59800, 0x5A000, 0x5D000},
       {0, 0, 0x5D0, {}, {}},
       {{0x5D000, 0x5D0, 0}, {0x5D000, 0x5D4, 0x15}},
       {42, 90},
       14,
       std::vector<ReplyExpectation>{{R, 0x02, 0, true, 0x00373100}} +
           ApuList(0x370005, 0xBCE00000, 0xB798, 0xDAC0, 0xAFC8)}}},
    // Cezanne (model group 50h, codename 24): fuses at 0x5D448 from bit 11; boost 0x630, TDP
    // from R 12; the APU list with the unsupported version 0x400002.
    {"cezanne-unsupported-table",
     {{&typeid(AmdZen3ApuNode),
       0,
       {{0, Cores(0, 7), {}}},
       {0x59800, 0x5A000, 0x5D000},
       {0, 0, 0x630, {}, {0x12, R}},
       {{0x5D000, 0x634, 0x16}, {0x5D000, 0x448, 0}},
       {41, 90},
       14,
       std::vector<ReplyExpectation>{{R, 0x02, 0, true, 0x00402F00}} +
           ApuList(0x400002, 0xBC800000, 0xB798, 0x2D0000, 0xAFC8)}}},
    // Phoenix, package type 4 (codename 30): F1x140 0xFF, fuses at 0x5D528 from bit 7; boost at
    // 0x8F4, TjMax from R E5, TDP from M 5F; no R C4 (package type 0 only). Block 0x6F000.
    {"phoenix-laptop",
     {{&typeid(AmdZen4ApuNode),
       0,
       {{0, Cores(0, 7), {}}},
       {0x59800, 0x5A000, 0x5D000, 0x6F000},
       {0, 0, 0x8F4, {0xE5, R}, {0x5F, M}},
       {{0x5D000, 0x8F4, 0x198}},
       {39, 95},
       16,
       std::vector<ReplyExpectation>{{R, 0x02, 0, true, 0x004C4F00},
                                     {R, 0xE5, 0, true, 0x64},
                                     {R, 0xC4, 0, false, 0},  // not sent: no record
                                     {M, 0x5F, 0, true, 0x00230000}} +
           ApuList(0x4C0006, 0xBD400000, 0xD6D8, 0x10068, 0xC350)}}},
    // Raven Ridge, package type 2 (codename 8): four cores (F1x300 0x0F, four bits only); boost
    // at 0x494, TjMax and TDP from M 43. R 0A / R 0B with arguments 3 and 5 are the high and low
    // base dwords of the two PM tables; H 2A answers 0xE10.
    {"raven-ridge-apu",
     {{&typeid(AmdZen1ApuNode),
       0,
       {{0, Cores(0, 3), {}}},
       {0x59800, 0x5A000, 0x5D000},
       {0, 0, 0x494, {0x43, M}, {0x43, M}},
       {{0x5D000, 0x494, 0x9C}},
       {38, 82},
       10,
       {{R, 0x02, 0, true, 0x001E4A00},
        {R, 0x0A, 3, true, 0},
        {R, 0x0B, 3, true, 0xDE000000},
        {R, 0x0A, 5, true, 0},
        {R, 0x0B, 5, true, 0xDE001000},
        {H, 0x2A, 1, true, 0xE10},
        {H, 0x2C, 1, true, 0},
        {H, 0x2D, 1, true, 0},
        {M, 0x43, 0, true, 0x0041005F},
        {M, 0x46, 0, true, 0}}}}},
    // Two Genoa sockets: node 0 on root bus 00, node 1 on 80 (four root complexes each).
    {"epyc-genoa-2s", {GenoaSocket(0, {32, 80}, 0xA7E00000), GenoaSocket(0x80, {31, 70}, 0xA7E02000)}},
    // F1x140 0xFF55 and nothing fused off: all twelve cores.
    {"strix-point-laptop", {StrixPoint(Cores(0, 11), 0x51FE0000)}},
    // F1x140 0x3F55, positions 14 and 15 fused off (0x3820AB0 = 0x180000): cores 0-9.
    {"strix-point-a0-laptop", {StrixPoint(Cores(0, 9), 0x51F40000)}},
    // Carrizo: the thermal block 0xD8200C00 through 0xB8/0xBC, its temperature at 0xA4; no
    // cores, limits or messages.
    {"carrizo-laptop",
     {{&typeid(AmdCarrizoApuNode), 0, {}, {0xD8200C00}, {}, {{0xD8200C00, 0xE4, 0}}, {42, 82}, 0, {}}}},
};

// The reported temperature register of a node and its reading in degrees.
constexpr uint32_t kZenThermalBlock = 0x59800;
constexpr uint32_t kCarrizoThermalBlock = 0xD8200C00;
constexpr uint32_t kCarrizoTctlOffset = 0xA4;

// Bits 31:21 in 1/8 degree; with bit 19 set the reading runs 49 degrees high.
double TctlDegrees(uint32_t value) {
    constexpr uint32_t kRangeSelect = 1u << 19;
    return (value >> 21) / 8.0 - ((value & kRangeSelect) != 0 ? 49.0 : 0.0);
}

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
        const AmdCpuNode& node = *nodes[n];
        EXPECT_EQ(std::string(e.type->name()), std::string(typeid(node).name()));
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

// The temperature register sensors register: read at set-up, re-read by every Update. Where
// the node has CCD or core sensors, Tctl reads the hottest of them: the range is theirs.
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
