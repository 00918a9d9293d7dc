// The simulated AMD platform as the driver core reaches it: SMN registers of each node through
// the index/data pairs of the node's root complex (ECAM), data-fabric functions, and the SMU's
// mailboxes and PM tables, exchanged by hand the way the SMU firmware expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"
#include "support/smu_mailbox_addresses.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;

using Args = std::array<u32, 6>;

using ardentis::test::kApuMp1;
using ardentis::test::kApuMp1V13;
using ardentis::test::kApuRsmu;
using ardentis::test::kRavenHsmp;
using ardentis::test::kServerHsmp;
using ardentis::test::kServerMp1;
using ardentis::test::kServerRsmu;
using ardentis::test::kZenMp1;
using ardentis::test::kZenRsmu;
using MailboxAt = ardentis::test::SmuMailboxAt;

// These are config-space offsets of the root complex's default SMN index/data pair. 0x60/0x64 and
// 0xB8/0xBC reach the same registers, as EveryPairOfTheRootComplexReachesTheSameSmn shows.
constexpr u32 kIndex = 0xC4, kData = 0xC8;

// The read goes through device 0, function 0 of the given bus. The 0xDEADBEEF seed makes a read
// that reports success but stores nothing easy to spot. A failing status is a non-fatal EXPECT, so
// the caller still gets a value and the test carries on.
u32 Smn(u32 bus, u32 address, u32 index = kIndex, u32 data = kData) {
    u32 value = 0xDEADBEEF;
    EXPECT_EQ(AmdReadSmn(bus, 0, 0, index, data, address, &value), PELMIX_SUCCESS) << std::hex << address;
    return value;
}

void SetSmn(u32 bus, u32 address, u32 value, u32 index = kIndex, u32 data = kData) {
    EXPECT_EQ(AmdWriteSmn(bus, 0, 0, index, data, address, value), PELMIX_SUCCESS) << std::hex << address;
}

// Reads of the response register until it is not 0 (at most limit reads); 0 when it stays 0.
u32 AwaitResponse(u32 bus, const MailboxAt& m, int limit = 64) {
    // 64 reads cover the one-read busy period and busy-reads=3. The silent-mailbox case passes
    // 9000 to show that a muted mailbox never answers.
    for (int i = 0; i < limit; i++) {
        u32 response = Smn(bus, m.rsp);
        if (response != 0) return response;
    }
    return 0;
}

// One exchange as the firmware expects it: clear the response, write the six arguments,
// write the message, wait for the response and read the arguments back.
u32 Send(u32 bus, const MailboxAt& m, u32 message, Args& args) {
    // An idle mailbox keeps the 1 of its last message. Without clearing it first, AwaitResponse
    // would return that stale 1 before the new message had run.
    SetSmn(bus, m.rsp, 0);
    for (u32 i = 0; i < 6; i++) SetSmn(bus, m.args + 4 * i, args[i]);
    SetSmn(bus, m.cmd, message);
    // A response of 0 means no answer within 64 reads. The arguments are read back anyway and then
    // hold whatever the mailbox has in them.
    u32 response = AwaitResponse(bus, m);
    for (u32 i = 0; i < 6; i++) args[i] = Smn(bus, m.args + 4 * i);
    return response;
}

std::vector<float> ReadTable(u64 base, u32 size) {
    // One float per 4 bytes, so a 2020-byte table gives 505 entries. ReadMemorySpace must return 0
    // for the test to pass.
    std::vector<float> entries(size / 4);
    EXPECT_EQ(ReadMemorySpace(base, entries.data(), size), 0);
    return entries;
}

// A one-node AMD machine for the cases that need an odd SMU.
std::string OneNodeMachine(const std::string& smu) {
    return "cpus 4\n"
           "acpi MCFG 0xF0000000/0/0-63\n"
           "root-complex 00 1022:1480\n"
           "data-fabric 0 1022:1440 root-bus=0\n"
           "memory 0xDC000000 0x4000\n"
           "node 0 smu " + smu + "\n";
}

class AmdSimTest : public CoreTest {
protected:
    void Load(const std::string& machine) {
        LoadMachine(machine);
        // Config-space and SMN accesses go through the MCFG regions this discovery records.
        // Without them, ReadPhysicalPCI answers PELMIX_OUT_OF_RANGE, as the release test in
        // acpi_discovery_test shows.
        GetPMTimerPort();  // finds the MCFG regions
    }
};

TEST_F(AmdSimTest, NodeFunctionsNameTheirRootComplex) {
    Load("ryzen9-3950x");
    u32 value = 0;
    ASSERT_EQ(ReadPhysicalPCI(0, 0, 0, 0, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x14801022u);
    // Data-fabric functions 0 to 7 at device 0x18 answer ids 0x14401022 to 0x14471022, with the
    // function number added into the upper half. Register 0x84 of function 0 names root bus 0, and
    // device 0x19 reads all ones because only one node exists.
    for (u32 function = 0; function < 8; function++) {
        ASSERT_EQ(ReadPhysicalPCI(0, 0x18, function, 0, &value), PELMIX_SUCCESS);
        EXPECT_EQ(value, 0x14401022u + (function << 16));
    }
    ASSERT_EQ(ReadPhysicalPCI(0, 0x18, 0, 0x84, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(ReadPhysicalPCI(0, 0x19, 0, 0x84, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0xFFFFFFFFu);  // no second node
    ASSERT_EQ(ReadPhysicalPCI(0, 0x18, 1, 0x300, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x0000FFFFu);
}

TEST_F(AmdSimTest, EveryPairOfTheRootComplexReachesTheSameSmn) {
    Load("ryzen9-3950x");
    // All three index/data pairs reach one SMN space: a write through 0x60/0x64 reads back through
    // 0xB8/0xBC, and an address never set reads 0.
    for (auto pair : {std::pair<u32, u32>{0x60, 0x64}, {0xB8, 0xBC}, {0xC4, 0xC8}}) {
        EXPECT_EQ(Smn(0, 0x5D218, pair.first, pair.second), 0x00C00000u);
        EXPECT_EQ(Smn(0, 0x5D2B4, pair.first, pair.second), 95u << 10);
    }
    SetSmn(0, 0x12340, 0x600D, 0x60, 0x64);
    EXPECT_EQ(Smn(0, 0x12340, 0xB8, 0xBC), 0x600Du);
    EXPECT_EQ(Smn(0, 0x99990), 0u);  // nothing there
}

TEST_F(AmdSimTest, ThermalRegistersCarryTheirRangeAndValidBits) {
    Load(OneNodeMachine("generation=matisse version=0x240803 table-base=0xDC000000") +
         "node 0 smn 0x59800 live tctl min=50 max=50\n"
         "node 0 smn 0x59804 live tctl min=50 max=50 range=1\n"
         "node 0 smn 0x59954 live ccd-temp min=40 max=40\n");
    // Traced expectations: tctl 50 gives 50*8 from bit 21 up. With range=1 the field holds 99*8,
    // that is 50 plus 49, and bit 19 is set. ccd-temp 40 gives 89*8 in bits 0 to 10 with bit 11 as
    // the valid bit, which is clear at 0x59958.
    EXPECT_EQ(Smn(0, 0x59800), (50u * 8) << 21);
    EXPECT_EQ(Smn(0, 0x59804), ((99u * 8) << 21) | (1u << 19));
    EXPECT_EQ(Smn(0, 0x59954), ((89u * 8) & 0x7FF) | (1u << 11));
    EXPECT_EQ(Smn(0, 0x59958) & (1u << 11), 0u);  // no second CCD: not valid
}

TEST_F(AmdSimTest, MailboxRunsAMessageWrittenToItsCommandRegister) {
    Load("ryzen9-3950x");
    EXPECT_EQ(Smn(0, kServerRsmu.rsp), 1u) << "idle after the firmware's last message";
    SetSmn(0, kServerRsmu.rsp, 0);
    EXPECT_EQ(Smn(0, kServerRsmu.rsp), 0u) << "writing the response register clears it";

    // Message 0x01 answers its first argument plus one, so 41 becomes 42. The command register
    // keeps the last message written.
    SetSmn(0, kServerRsmu.args, 41);
    SetSmn(0, kServerRsmu.cmd, 0x01);
    EXPECT_EQ(Smn(0, kServerRsmu.rsp), 0u) << "busy for one read";
    EXPECT_EQ(Smn(0, kServerRsmu.rsp), 1u);
    EXPECT_EQ(Smn(0, kServerRsmu.args), 42u);
    EXPECT_EQ(Smn(0, kServerRsmu.cmd), 0x01u);

    struct Case {
        const char* what;
        MailboxAt mailbox;
        u32 message, response, reply;
    } cases[] = {
        {"SMU version", kServerRsmu, 0x02, 1, 0x002E3600}, {"table version", kServerRsmu, 0x08, 1, 0x240803},
        {"table base", kServerRsmu, 0x06, 1, 0xDCE80000},  {"MP1 reply", kServerMp1, 0x2C, 1, 0x1D6},
        {"HSMP test", kServerHsmp, 0x01, 1, 8},            {"unknown message", kServerRsmu, 0x7F, 0xFE, 7},
        {"no table messages on MP1", kServerMp1, 0x08, 0xFE, 7},
    };
    // Every case starts args[0] at 7. The refused messages, answered 0xFE, leave that 7 in place,
    // while accepted ones replace it with their reply.
    for (const Case& c : cases) {
        Args args{7, 0, 0, 0, 0, 0};
        EXPECT_EQ(Send(0, c.mailbox, c.message, args), c.response) << c.what;
        EXPECT_EQ(args[0], c.reply) << c.what;
    }
}

TEST_F(AmdSimTest, PollWritesTheTableAtTheReportedBase) {
    Load("ryzen9-3950x");
    Args args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x06, args), 1u);
    // Message 0x06 returns the table base split over two arguments, low half in args[0].
    const u64 base = u64(args[1]) << 32 | args[0];
    ASSERT_EQ(base, 0xDCE80000u);
    args = Args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);

    // Version 0x240803: 2020 bytes, 16 core slots, power from entry 0x93, then voltage, then
    // temperature.
    std::vector<float> table = ReadTable(base, 2020);
    for (u32 slot = 0; slot < 16; slot++) {
        EXPECT_GT(table[0x93 + slot], 0.3f) << slot;
        EXPECT_LT(table[0x93 + slot], 9.0f) << slot;
        EXPECT_GE(table[0xA3 + slot], 0.95f) << slot;
        EXPECT_LE(table[0xA3 + slot], 1.32f) << slot;
        EXPECT_GE(table[0xB3 + slot], 37.0f) << slot;
        EXPECT_LE(table[0xB3 + slot], 76.0f) << slot;
    }
    // The power, voltage and temperature arrays start 16 entries apart at 0x93, 0xA3 and 0xB3, so
    // 0xC3 is the first entry past the temperatures and stays 0.
    EXPECT_EQ(table[0xC3], 0.0f);
    EXPECT_EQ(table[0], 142.0f);  // PPT limit
    EXPECT_GT(table[1], 16.0f);   // package power above the SoC's share
}

TEST_F(AmdSimTest, EachPollWritesFreshValuesThatAMappingShows) {
    Load("ryzen9-3950x");
    sim::UseManualClock(0);
    // The mapping is made before either poll, so the comparison below shows that later polls are
    // visible through an already existing mapping.
    u8* mapping = static_cast<u8*>(pelmix_ioremap_cache(0xDCE80000, 2020));
    ASSERT_NE(mapping, nullptr);
    Args args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);
    std::vector<float> first(505);
    std::memcpy(first.data(), mapping, 2020);
    // After one simulated second, entries from each of the three arrays must differ from the first
    // poll.
    sim::AdvanceClock(1000000000);
    args = Args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);
    std::vector<float> second(505);
    std::memcpy(second.data(), mapping, 2020);
    EXPECT_EQ(second, ReadTable(0xDCE80000, 2020)) << "the mapping is the memory itself";
    for (u32 entry : {0x93u, 0xA3u + 5, 0xB3u + 15}) EXPECT_NE(first[entry], second[entry]) << entry;
    pelmix_iounmap(mapping);
}

TEST_F(AmdSimTest, BusyLoadRaisesCorePower) {
    Load(OneNodeMachine("generation=matisse version=0x240903 table-base=0xDC000000 slots=0-1 cpus=0-1 "
                        "core-watts=1:11") +
         "cpu 1 load 100\n");
    // core-watts=1:11 sets the range. Its midpoint, (1 + 11) / 2 = 6, separates idle slot 0 (cpu
    // 0) from fully loaded slot 1 (cpu 1); slot 2 has no core.
    Args args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);
    std::vector<float> table = ReadTable(0xDC000000, 1304);
    EXPECT_LE(table[0x93], 6.0f);   // idle: at most half the range above the floor
    EXPECT_GE(table[0x94], 6.0f);   // busy: at least half
    EXPECT_EQ(table[0x95], 0.0f);   // no core in slot 2
}

TEST_F(AmdSimTest, DisabledCoreSlotsHoldZero) {
    Load(OneNodeMachine("generation=vermeer version=0x380805 table-base=0xDC000000 slots=0-5,8-13"));
    Args args{};
    ASSERT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);
    std::vector<float> table = ReadTable(0xDC000000, 2288);
    for (u32 slot = 0; slot < 16; slot++) {
        // slots=0-5,8-13 enables the first six slots of each group of eight, hence slot % 8 < 6.
        // The arrays at 0xAC, 0xBC and 0xCC hold 16 slots each.
        bool enabled = slot % 8 < 6;
        for (u32 array : {0xACu, 0xBCu, 0xCCu}) EXPECT_EQ(table[array + slot] > 0, enabled) << array << "+" << slot;
    }
}

TEST_F(AmdSimTest, VersionChangesAfterTheGivenNumberOfPolls) {
    Load(OneNodeMachine("generation=vermeer version=0x380804 next-version=0x380805 next-version-after=2 "
                        "table-base=0xDC000000 slots=0"));
    auto version = [] {
        Args args{};
        EXPECT_EQ(Send(0, kServerRsmu, 0x08, args), 1u);
        return args[0];
    };
    auto poll = [] {
        Args args{};
        EXPECT_EQ(Send(0, kServerRsmu, 0x05, args), 1u);
        return ReadTable(0xDC000000, 2288);
    };
    // Trace with next-version-after=2: the first two polls use the 0x380804 layout, with slot 0 at
    // 0xA9 and nothing at 0xAC. The third uses 0x380805, with slot 0 at 0xAC and 0xA9 zero. The
    // version message reads 0x380805 only after that third poll.
    EXPECT_EQ(version(), 0x380804u);
    EXPECT_GT(poll()[0xA9], 0.0f);  // 0x380804: power of slot 0 at entry 0xA9
    EXPECT_EQ(version(), 0x380804u);
    std::vector<float> second = poll();
    EXPECT_EQ(second[0xAC], 0.0f);
    std::vector<float> third = poll();
    EXPECT_EQ(version(), 0x380805u);
    EXPECT_GT(third[0xAC], 0.0f);  // 0x380805: at entry 0xAC
    EXPECT_EQ(third[0xA9], 0.0f);
}

TEST_F(AmdSimTest, TwoTablesAnswerTheHighAndLowBaseMessagesByArgument) {
    Load(OneNodeMachine("generation=raven-ridge version=0x1E0004 table-base=0xDC000000 table2-base=0xDC002000 "
                        "slots=0-3"));
    struct Case {
        u32 table, arg;
        u64 base;
        u32 size;
    } cases[] = {{1, 3, 0xDC000000, 1544}, {2, 5, 0xDC002000, 164}};
    for (const Case& c : cases) {
        // The argument picks the table, 3 for the first and 5 for the second. 0x0A returns the
        // high half of its base and 0x0B the low half, and 0x3D with the same argument fills that
        // table.
        Args args{c.arg};
        ASSERT_EQ(Send(0, kApuRsmu, 0x0A, args), 1u);
        u64 base = u64(args[0]) << 32;
        args = Args{c.arg};
        ASSERT_EQ(Send(0, kApuRsmu, 0x0B, args), 1u);
        base |= args[0];
        EXPECT_EQ(base, c.base) << "table " << c.table;
        args = Args{c.arg};
        ASSERT_EQ(Send(0, kApuRsmu, 0x3D, args), 1u);
        std::vector<float> table = ReadTable(base, c.size);
        EXPECT_EQ(table[0], 142.0f) << "table " << c.table;
    }
    std::vector<float> table1 = ReadTable(0xDC000000, 1544);
    for (u32 slot = 0; slot < 4; slot++) EXPECT_GT(table1[0x64 + slot], 0.0f) << slot;  // 0x1E0004: 4 cores at 0x64
    Args args{};
    // On this mailbox, message 0x0C reports the table version.
    ASSERT_EQ(Send(0, kApuRsmu, 0x0C, args), 1u);
    EXPECT_EQ(args[0], 0x1E0004u);
}

TEST_F(AmdSimTest, FaultsTheMachineDescribes) {
    Load(OneNodeMachine("generation=matisse version=0x240803 table-base=0xDC000000 silent=mp1,rsmu:0x6C "
                        "fd=rsmu:0x05*2 refuse=rsmu:0x59:0xFF busy-reads=3"));
    Args args{};
    // The whole mp1 mailbox is muted, while rsmu:0x6C mutes that one message only; neither answers
    // even within 9000 reads.
    SetSmn(0, kServerMp1.rsp, 0);
    SetSmn(0, kServerMp1.cmd, 0x01);
    EXPECT_EQ(AwaitResponse(0, kServerMp1, 9000), 0u) << "a silent mailbox never answers";
    EXPECT_EQ(Send(0, kServerRsmu, 0x6C, args), 0u) << "nor does a silent message";
    // fd=rsmu:0x05*2 answers the first two polls 0xFD and lets the third run.
    // refuse=rsmu:0x59:0xFF answers that message 0xFF.
    EXPECT_EQ(Send(0, kServerRsmu, 0x05, args), 0xFDu);
    EXPECT_EQ(Send(0, kServerRsmu, 0x05, args), 0xFDu);
    EXPECT_EQ(Send(0, kServerRsmu, 0x05, args), 1u) << "after two refusals the poll runs";
    EXPECT_EQ(Send(0, kServerRsmu, 0x59, args), 0xFFu);

    // busy-reads=3: three reads of 0 before the response.
    SetSmn(0, kServerRsmu.rsp, 0);
    SetSmn(0, kServerRsmu.cmd, 0x01);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Smn(0, kServerRsmu.rsp), 0u);
    EXPECT_EQ(Smn(0, kServerRsmu.rsp), 1u);
}

TEST_F(AmdSimTest, PollWithoutMemoryAtTheBaseFails) {
    Load(OneNodeMachine("generation=matisse version=0x240803 table-base=0xAB000000"));
    Args args{};
    // The machine's memory sits at 0xDC000000, and nothing is at 0xAB000000. The poll cannot write
    // its table there and answers 0xFF.
    EXPECT_EQ(Send(0, kServerRsmu, 0x05, args), 0xFFu);
}

// Two sockets: nodes 0 and 1 with their own root complexes (buses 0x00 and 0x80), SMN spaces
// and SMUs.
const char* kTwoNodes =
    "cpus 4\n"
    "acpi MCFG 0xF0000000/0/0-255\n"
    "root-complex 00 1022:1480 node=0\n"
    "root-complex 80 1022:1480 node=1\n"
    "data-fabric 0 1022:1490 root-bus=0x00\n"
    "data-fabric 1 1022:1490 root-bus=0x80\n"
    "node 0 smn 0x5D218 0x00C00000\n"
    "node 1 smn 0x5D218 0x03C00000\n"
    "memory 0xDC000000 0x4000\n"
    "node 0 smu generation=rome version=0x240903 table-base=0xDC000000 slots=0\n"
    "node 1 smu generation=rome version=0x240803 table-base=0xDC002000 slots=1\n";

TEST_F(AmdSimTest, NodesNeverSeeEachOthersRegisters) {
    Load(kTwoNodes);
    u32 value = 0;
    // Register 0x84 of node 1's function 0, at device 0x19, names bus 0x80, its own root complex.
    ASSERT_EQ(ReadPhysicalPCI(0, 0x19, 0, 0x84, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x80u);
    EXPECT_EQ(Smn(0x00, 0x5D218), 0x00C00000u);
    EXPECT_EQ(Smn(0x80, 0x5D218), 0x03C00000u);
    SetSmn(0x00, 0x5D300, 0x1111);
    // A write on bus 0 stays in node 0's space: bus 0x80 still reads 0 at that address, and node
    // 1's later write leaves node 0's 0x1111 unchanged.
    EXPECT_EQ(Smn(0x80, 0x5D300), 0u);
    SetSmn(0x80, 0x5D300, 0x2222);
    EXPECT_EQ(Smn(0x00, 0x5D300), 0x1111u);

    // The index registers are the root complex's own: an address written on one bus does not
    // move the other's.
    SetSmn(0x00, kServerRsmu.rsp, 0);
    EXPECT_EQ(Smn(0x80, kServerRsmu.rsp), 1u);

    Args args{};
    ASSERT_EQ(Send(0x00, kServerRsmu, 0x08, args), 1u);
    EXPECT_EQ(args[0], 0x240903u);
    args = Args{};
    ASSERT_EQ(Send(0x80, kServerRsmu, 0x08, args), 1u);
    EXPECT_EQ(args[0], 0x240803u);
    args = Args{};
    // Each node also reports its own table base, 0xDC002000 for node 1.
    ASSERT_EQ(Send(0x80, kServerRsmu, 0x06, args), 1u);
    EXPECT_EQ(args[0], 0xDC002000u);
}

TEST_F(AmdSimTest, TopologyLeavesAnswerWithEachProcessorsApicId) {
    Load("ryzen9-3950x");
    u32 regs[4];
    struct Case {
        int cpu;
        u32 apicId, core;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {16, 1, 0}, {31, 31, 15}};
    for (const Case& c : cases) {
        sim::SetCurrentCpu(c.cpu);
        pelmix_cpuid(0x8000001E, 0, regs);
        EXPECT_EQ(regs[0], c.apicId) << c.cpu;
        EXPECT_EQ(regs[1], 0x100u | c.core) << c.cpu;
        EXPECT_EQ(regs[2], 0u) << c.cpu;
    }
}

TEST_F(AmdSimTest, ExtendedTopologyLeafAnswersWithTheApicIdAlsoOnAProcessorsOwnLines) {
    Load("strix-point-laptop");
    u32 regs[4];
    struct Case {
        int cpu;
        u32 apicId, coreType;
    } cases[] = {{0, 0, 0}, {3, 6, 0}, {4, 16, 1}, {11, 30, 1}, {12, 1, 0}, {23, 31, 1}};
    for (const Case& c : cases) {
        sim::SetCurrentCpu(c.cpu);
        // Sub-leaves 0 and 3 both carry the APIC id in the fourth register. The top four bits of
        // the second register hold the core type, 0 or 1 in these cases.
        pelmix_cpuid(0x80000026, 0, regs);
        EXPECT_EQ(regs[3], c.apicId) << c.cpu;
        EXPECT_EQ(regs[1] >> 28, c.coreType) << c.cpu;
        pelmix_cpuid(0x80000026, 3, regs);
        EXPECT_EQ(regs[3], c.apicId) << c.cpu;
    }
}

TEST_F(AmdSimTest, BadSmuDescriptionsAreRefusedWithTheirLine) {
    struct Case {
        const char* smu;
        const char* reason;
    } cases[] = {
        {"generation=zen9", "unknown generation 'zen9'"},
        {"generation=matisse version=0x240803 colour=red", "unknown key 'colour'"},
        {"generation=matisse version=0x123456", "no table size known"},
        {"generation=matisse version=0x240803 fd=rsmu:0x05", "fd items are"},
        {"generation=renoir version=0x370005 hsmp:0x02=1", "no mailbox 'hsmp'"},
        {"generation=matisse version=0x240803 slots=0-3 cpus=0", "one cpu per slot"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each refusal must name both the line and the reason; the line is always 6, where
        // OneNodeMachine puts the smu description.
        EXPECT_FALSE(sim::LoadMachineText(OneNodeMachine(c.smu), &error)) << c.smu;
        EXPECT_NE(error.find("line 6: smu: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Every shipped Zen machine with a PM table: each node's SMU, reached through the root-complex
// bus that the node's F0x84 names, reports its version and base, and a poll fills the table
// at the base with the enabled cores' slots, the others 0.0.
struct ShippedTable {
    const char* machine;
    u32 nodes;
    // The mailbox that takes all of this machine's table messages.
    MailboxAt rsmu;
    // baseMessage 0 selects the two-message form: baseHigh, then baseLow carrying tableArg, as the
    // raven-ridge row does with argument 3.
    u32 versionMessage, baseMessage, baseHigh, baseLow, pollMessage, tableArg;
    // coresAt is the first entry of three consecutive arrays, each coreSlots entries long. version
    // and size are what the version message and the poll must give.
    u32 version, size, coresAt, coreSlots;
    std::vector<u32> enabledSlots;  // empty: the layout is not known
};

// The cezanne row has coreSlots 0, so only its version, base and package power are checked.
const ShippedTable kShippedTables[] = {
    {"ryzen9-3950x", 1, kServerRsmu, 0x08, 0x06, 0, 0, 0x05, 0, 0x240803, 2020, 0x93, 16,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"ryzen9-5900x", 1, kServerRsmu, 0x08, 0x06, 0, 0, 0x05, 0, 0x380805, 2288, 0xAC, 16,
     {0, 1, 2, 3, 4, 5, 8, 9, 11, 12, 14, 15}},
    {"ryzen9-7950x", 1, kServerRsmu, 0x05, 0x04, 0, 0, 0x03, 0, 0x540208, 2256, 0x12A, 16,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"ryzen9-9950x", 1, kServerRsmu, 0x05, 0x04, 0, 0, 0x03, 0, 0x620205, 2452, 0x12D, 16,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"renoir-laptop", 1, kApuRsmu, 0x06, 0x66, 0, 0, 0x65, 0, 0x370005, 2248, 0xC7, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"phoenix-laptop", 1, kApuRsmu, 0x06, 0x66, 0, 0, 0x65, 0, 0x4C0006, 2812, 0x200, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"raven-ridge-apu", 1, kApuRsmu, 0x0C, 0, 0x0A, 0x0B, 0x3D, 3, 0x1E0004, 1544, 0x64, 4, {0, 1, 2, 3}},
    {"cezanne-unsupported-table", 1, kApuRsmu, 0x06, 0x66, 0, 0, 0x65, 0, 0x400002, 2344, 0, 0, {}},
    {"strix-point-laptop", 1, kApuRsmu, 0x06, 0x66, 0, 0, 0x65, 0, 0x5D0008, 3412, 0x276, 12,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"strix-point-a0-laptop", 1, kApuRsmu, 0x06, 0x66, 0, 0, 0x65, 0, 0x5D0008, 3412, 0x276, 12,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"epyc-genoa-2s", 2, kServerRsmu, 0x05, 0x04, 0, 0, 0x03, 0, 0x470304, 3496, 0x135, 32,
     {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27}},
};

class ShippedAmdMachine : public AmdSimTest, public testing::WithParamInterface<ShippedTable> {};

TEST_P(ShippedAmdMachine, EachNodesSmuPublishesItsTable) {
    const ShippedTable& t = GetParam();
    Load(t.machine);
    sim::UseManualClock(0);
    for (u32 node = 0; node < t.nodes; node++) {
        u32 bus = 0xFFFFFFFF;
        // Each node's bus comes from its data-fabric register 0x84, so the two-node row reaches
        // each SMU through that node's own root complex.
        ASSERT_EQ(ReadPhysicalPCI(0, 0x18 + node, 0, 0x84, &bus), PELMIX_SUCCESS);
        u32 rootComplex = 0;
        ASSERT_EQ(ReadPhysicalPCI(bus, 0, 0, 0, &rootComplex), PELMIX_SUCCESS);
        EXPECT_EQ(rootComplex & 0xFFFF, 0x1022u) << "node " << node;

        Args args{};
        ASSERT_EQ(Send(bus, t.rsmu, t.versionMessage, args), 1u) << "node " << node;
        EXPECT_EQ(args[0], t.version);
        u64 base = 0;
        if (t.baseMessage != 0) {
            args = Args{};
            ASSERT_EQ(Send(bus, t.rsmu, t.baseMessage, args), 1u);
            base = u64(args[1]) << 32 | args[0];
        } else {
            args = Args{};
            ASSERT_EQ(Send(bus, t.rsmu, t.baseHigh, args), 1u);
            base = u64(args[0]) << 32;
            args = Args{t.tableArg};
            ASSERT_EQ(Send(bus, t.rsmu, t.baseLow, args), 1u);
            base |= args[0];
        }
        std::vector<std::vector<float>> polls;
        // There are two polls, one simulated second apart. The layout is checked on the first
        // only, and the second shows that enabled slots change.
        for (int second = 0; second < 2; second++) {
            args = Args{t.tableArg};
            ASSERT_EQ(Send(bus, t.rsmu, t.pollMessage, args), 1u) << "node " << node;
            polls.push_back(ReadTable(base, t.size));
            sim::AdvanceClock(1000000000);
        }
        const std::vector<float>& table = polls[0];
        EXPECT_GT(table[1], 0.0f) << "package power";
        for (u32 slot = 0; slot < t.coreSlots; slot++) {
            bool enabled = std::find(t.enabledSlots.begin(), t.enabledSlots.end(), slot) != t.enabledSlots.end();
            for (u32 array = 0; array < 3; array++) {
                // Worked index: with coresAt 0x93 and 16 slots, array 2 slot 0 is 0x93 + 32 =
                // 0xB3, the start of the temperature array seen earlier.
                u32 entry = t.coresAt + array * t.coreSlots + slot;
                EXPECT_EQ(table[entry] > 0, enabled) << "node " << node << " entry 0x" << std::hex << entry;
            }
            if (enabled) {
                EXPECT_NE(polls[0][t.coresAt + slot], polls[1][t.coresAt + slot]) << "slot " << slot;
            }
        }
    }
}

// Machine names become test names, which googletest limits to letters, digits and underscores, so
// each '-' becomes '_'.
INSTANTIATE_TEST_SUITE_P(AmdSim, ShippedAmdMachine, testing::ValuesIn(kShippedTables),
                         [](const testing::TestParamInfo<ShippedTable>& info) {
                             std::string name = info.param.machine;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The Zen machines without PM table: their SMUs still answer the mailbox messages.
TEST_F(AmdSimTest, SummitRidgeAndWhitehavenAnswerTheirMailboxesOnly) {
    for (const char* machine : {"ryzen7-1800x", "threadripper-1950x"}) {
        Load(machine);
        for (u32 bus : {0x00u, 0x40u}) {
            u32 rootComplex = 0;
            // Buses 0x00 and 0x40 are both tried. A bus without a root complex, seen as a failed
            // or all-ones read, is skipped, so a machine with none at 0x40 is checked on bus 0
            // only.
            if (ReadPhysicalPCI(bus, 0, 0, 0, &rootComplex) != PELMIX_SUCCESS || rootComplex == 0xFFFFFFFF) continue;
            Args args{};
            EXPECT_EQ(Send(bus, kZenRsmu, 0x02, args), 1u) << machine;
            EXPECT_EQ(args[0], 0x002B3700u) << machine;
            args = Args{};
            EXPECT_EQ(Send(bus, kZenRsmu, 0x0C, args), 0xFEu) << machine << ": no table messages";
        }
    }
}

// Every message that a node of each shipped machine sends at start-up (R 02 and the list of its
// key) is answered 1 by the machine's SMU, with the firmware's or the machine's reply.
struct NodeMessage {
    MailboxAt mailbox;
    u32 message, firstArg;
};

// Rsmu builds messages on kServerRsmu with first argument 0. On moves a whole list to another
// mailbox and Join concatenates two lists, so the APU lists are built with Rsmu and then moved.
std::vector<NodeMessage> Rsmu(std::initializer_list<u32> messages) {
    std::vector<NodeMessage> list;
    for (u32 m : messages) list.push_back({kServerRsmu, m, 0});
    return list;
}

std::vector<NodeMessage> Join(std::vector<NodeMessage> a, const std::vector<NodeMessage>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<NodeMessage> On(const MailboxAt& mailbox, std::vector<NodeMessage> list) {
    for (NodeMessage& m : list) m.mailbox = mailbox;
    return list;
}

TEST_F(AmdSimTest, EveryMessageOfTheNodesListIsAnswered) {
    // listZ is shared by the APU machines and always wrapped in On(kApuRsmu, ...), since Rsmu puts
    // it on the server mailbox.
    const std::vector<NodeMessage> listZ = Rsmu({0x06, 0x0D, 0x0E, 0x0F, 0x11, 0x12, 0x15, 0x16, 0x13, 0x14, 0x1E, 0x66, 0x82});
    const std::vector<NodeMessage> zen1 = Join(On(kZenRsmu, Rsmu({0x02})), On(kZenMp1, Rsmu({0x36, 0x3A})));
    const std::vector<NodeMessage> zen2 =
        Join(Rsmu({0x02, 0x06, 0x08, 0x59, 0x6C, 0x6E, 0x6F}), On(kServerMp1, Rsmu({0x23, 0x2C})));
    const std::vector<NodeMessage> raphael = Join(Rsmu({0x02, 0xD8, 0xDD, 0xCE, 0xCF, 0x04, 0x05, 0x35, 0x5C, 0x6D, 0x6E}),
                                                  On(kServerMp1, Rsmu({0x23, 0x2C})));
    struct Case {
        const char* machine;
        std::vector<u32> buses;
        std::vector<NodeMessage> messages;
    } cases[] = {
        {"ryzen7-1800x", {0x00}, zen1},
        {"threadripper-1950x", {0x00, 0x40}, zen1},
        {"ryzen9-3950x", {0x00}, zen2},
        {"ryzen9-5900x", {0x00}, zen2},
        {"ryzen9-7950x", {0x00}, raphael},
        {"ryzen9-9950x", {0x00}, raphael},
        {"epyc-genoa-2s",
         {0x00, 0x80},
         Join(Rsmu({0x02, 0x04, 0x05, 0x35, 0x5C, 0x6D, 0x6E}), On(kServerMp1, Rsmu({0x23, 0x2C})))},
        {"renoir-laptop", {0x00}, On(kApuRsmu, Join(Rsmu({0x02}), listZ))},
        {"cezanne-unsupported-table", {0x00}, On(kApuRsmu, Join(Rsmu({0x02}), listZ))},
        {"phoenix-laptop",
         {0x00},
         Join(On(kApuRsmu, Rsmu({0x02, 0xE5})), Join(On(kApuMp1V13, Rsmu({0x5F})), On(kApuRsmu, listZ)))},
        {"strix-point-laptop",
         {0x00},
         Join(On(kApuRsmu, Rsmu({0x02, 0x85, 0xE5})), Join(On(kApuMp1V13, Rsmu({0x5F})), On(kApuRsmu, listZ)))},
        {"raven-ridge-apu",
         {0x00},
         {{kApuRsmu, 0x02, 0}, {kApuRsmu, 0x0A, 3}, {kApuRsmu, 0x0B, 3}, {kApuRsmu, 0x0A, 5}, {kApuRsmu, 0x0B, 5},
          {kRavenHsmp, 0x2A, 1}, {kRavenHsmp, 0x2C, 1}, {kRavenHsmp, 0x2D, 1}, {kApuMp1, 0x43, 0}, {kApuMp1, 0x46, 0}}},
    };
    for (const Case& c : cases) {
        Load(c.machine);
        for (u32 bus : c.buses) {
            for (const NodeMessage& m : c.messages) {
                // Where a message takes a table selector, the first argument carries it, as 3 and
                // 5 do for the raven-ridge base messages. The other arguments start at 0.
                Args args{m.firstArg, 0, 0, 0, 0, 0};
                EXPECT_EQ(Send(bus, m.mailbox, m.message, args), 1u)
                    << c.machine << " bus " << bus << " message 0x" << std::hex << m.message;
            }
        }
    }
}

}  // namespace
