// The program's build of the SMU mailbox library on scripted machines: which SMUs it finds,
// how it locates, sizes, polls and stands in for their tables, and what it traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "smu/amd-mailbox-kernel.h"
#include "smu/amd-mailbox.h"
#include "tests/smu/fake_amd_machine.h"

namespace {

using smutest::FakeSmu;

// AddMatisse adds the bus number to this base so each SMU reports a different address; bus 0x20,
// for example, reports 0x00000001DEAD0020.
constexpr uint64_t kTableBase = 0x00000001DEAD0000;

// SetUp installs the fake machine as the library's kernel interface and keeps the one it replaces.
// TearDown runs the library cleanup first, with its trace discarded, so the buffers are released
// while the fake is still installed, and only then restores the earlier interface.
class SmuDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = ardentis::UseAmdMailboxKernel(&machine); }
    void TearDown() override {
        StderrLinesOf([] { CleanupAmdSmuMailboxes(); });
        ardentis::UseAmdMailboxKernel(previous_);
    }

    // A Zen 2 SMU on bus, answering the Matisse messages with the given table version.
    FakeSmu& AddMatisse(uint32_t bus, uint32_t version = 0x240903) {
        // The FakeSmu is held by unique_ptr in smus_, so its address, stored in machine.smus,
        // stays valid as the vector grows and for the whole test.
        auto& smu = smus_.emplace_back(
            std::make_unique<FakeSmu>(ardentis::test::kServerRsmu));
        smutest::ScriptMatisse(*smu, kTableBase + bus, version);
        machine.smus[bus] = smu.get();
        return *smu;
    }

    // The SMU is left unscripted, and the test fills in its replies itself.
    FakeSmu& AddSmu(uint32_t bus, const ardentis::test::SmuMailboxAt& rsmu) {
        auto& smu = smus_.emplace_back(std::make_unique<FakeSmu>(rsmu));
        machine.smus[bus] = smu.get();
        return *smu;
    }

    uint32_t Initialize() {
        uint32_t status = 0;
        // Each call replaces the trace lines of the previous one, so Traced and TracedStartingWith
        // see only the latest initialisation.
        lines = StderrLinesOf([&] { status = InitializeAmdSmuMailboxes(); });
        return status;
    }

    bool Traced(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Counts lines with the given prefix; rfind starting at 0 matches only at the beginning of a
    // line.
    size_t TracedStartingWith(const std::string& start) const {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }

    FakeAmdMachine machine;
    std::vector<std::string> lines;

private:
    IKernelMode* previous_ = nullptr;
    std::vector<std::unique_ptr<FakeSmu>> smus_;
};

// The SMU must receive exactly three messages, the last being the poll whose id is recorded in
// table1.pollMsgId. Version 0x240903 yields 1304 bytes for table 1 and no second table. With the
// default single bus, record 1 stays invalid.
TEST_F(SmuDiscoveryTest, ZenTwoDesktopLocatesSizesPollsAndBuffersItsTable) {
    FakeSmu& smu = AddMatisse(0);
    EXPECT_EQ(Initialize(), 0u);

    const AmdSmu& record = smus[0];
    EXPECT_EQ(record.isValid, 1u);
    EXPECT_EQ(record.pciBus, 0u);
    EXPECT_EQ(record.codename, 12u);
    EXPECT_EQ(record.nodesPerPackage, 1u);
    EXPECT_EQ(record.table1.base, kTableBase);
    EXPECT_EQ(record.table1.version, 0x240903u);
    EXPECT_EQ(record.table1.size, 1304u);
    EXPECT_EQ(record.table1.pollMsgId, 0x05u);
    EXPECT_NE(record.table1.logicalAddress, nullptr);
    EXPECT_EQ(record.table2.size, 0u);
    EXPECT_EQ(record.table2.logicalAddress, nullptr);
    EXPECT_EQ(smus[1].isValid, 0u);
    EXPECT_EQ(smu.MessageIds(), (std::vector<uint32_t>{0x06, 0x08, 0x05}));

    EXPECT_TRUE(Traced("InitializeAmdSmuMailboxes - pkgType = 0"));
    EXPECT_TRUE(Traced("InitializeAmdSmuMailboxes - nodesPerPackage = 1"));
    EXPECT_TRUE(Traced("InitializeAmdSmuMailbox - codename = 12 - Matisse"));
    EXPECT_TRUE(Traced("RSMU Mailbox offsets: cmd - 0x03B10524, rsp - 0x03B10570, args - 0x03B10A40"));
    EXPECT_TRUE(Traced("smuGetPmTableInfo - Matisse"));
    EXPECT_TRUE(Traced("smuGetBaseAddress1 - status = 0x0 - 0x00000001DEAD0000"));
    EXPECT_TRUE(Traced("smuGetPmTableInfo - status = 0x0 - 0x00240903"));
    EXPECT_TRUE(Traced("smuGetPmTableSize - tableVersion = 0x240903, table1.size = 1304, table2.size = 0"));
    EXPECT_TRUE(Traced("smuPollPmTables - table1.base - 0x00000001DEAD0000, table1.size - 1304, table1.pollMsgId - 0x05"));
    EXPECT_TRUE(Traced("mapPmTables - table1.size - 1304"));
    for (const std::string& line : lines) EXPECT_EQ(line.find("pelmix"), std::string::npos) << line;
}

// Node 1 reports 0xFFFFFFFF and gets no record, so records are packed: node 2's bus 0x20 fills
// smus[1], not smus[2]. The fake reports nodesPerPackage 2 through CPUID 0x8000001E as (2 - 1) <<
// 8.
TEST_F(SmuDiscoveryTest, EveryNodeWithABusGetsARecordInNodeOrder) {
    machine.nodesPerPackage = 2;
    machine.nodeBuses = {0x00, 0xFFFFFFFF, 0x20};
    AddMatisse(0x00);
    AddMatisse(0x20);
    EXPECT_EQ(Initialize(), 0u);
    EXPECT_EQ(smus[0].pciBus, 0x00u);
    EXPECT_EQ(smus[1].pciBus, 0x20u);
    EXPECT_EQ(smus[1].table1.base, kTableBase + 0x20);
    EXPECT_EQ(smus[1].nodesPerPackage, 2u);
    EXPECT_EQ(smus[2].isValid, 0u);
    EXPECT_EQ(findValidSmuByPciBus(0x20), &smus[1]);
    EXPECT_EQ(findValidSmuByPciBus(0x10), nullptr);
}

TEST_F(SmuDiscoveryTest, FailedNodeReadsAreAbsentNodesAndNeverEndTheScan) {
    // Every configuration read fails, which counts as finding no node: no record, no message, and
    // the same status as when no SMU exists.
    machine.failNodeReads = true;
    AddMatisse(0);
    EXPECT_EQ(Initialize(), 0xC00000BBu);
    EXPECT_EQ(smus[0].isValid, 0u);
    EXPECT_EQ(machine.messagesSent, 0);
}

struct RavenCase {
    uint32_t version;
    uint32_t size1;
    uint32_t size2;
};

// One SMU is rescripted for each version, and received is cleared so that message indices count
// from this round. The bases join the high word 0x1 with each low word, so 0x1 and 0xBEE00000 give
// 0x1BEE00000. Messages from index 5 on are polls. Table 2 has a buffer even when its size is 0.
TEST_F(SmuDiscoveryTest, RavenRidgeTableSizesFollowTheVersion) {
    const RavenCase cases[] = {{0x1E0001, 1384, 0}, {0x1E0002, 1408, 0}, {0x1E0003, 1400, 0}, {0x1E0004, 1544, 164}};
    machine.signature = 0x810F10;
    FakeSmu& smu = AddSmu(0, ardentis::test::kApuRsmu);
    for (const RavenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        smutest::ScriptRaven(smu, 0x1, 0xBEE00000, 0xBEF00000, c.version);
        smu.received.clear();
        EXPECT_EQ(Initialize(), 0u);
        EXPECT_EQ(smus[0].table1.base, 0x1BEE00000u);
        EXPECT_EQ(smus[0].table2.base, 0x1BEF00000u);
        EXPECT_EQ(smus[0].table1.size, c.size1);
        EXPECT_EQ(smus[0].table2.size, c.size2);
        EXPECT_EQ(smus[0].table1.version, c.version);
        EXPECT_EQ(smus[0].table2.version, c.version);
        EXPECT_NE(smus[0].table2.logicalAddress, nullptr);
        // Table 2 is polled only when it has a size, and then twice.
        const std::vector<uint32_t> polls = c.size2 ? std::vector<uint32_t>{0x3D, 0x3D, 0x3D} : std::vector<uint32_t>{0x3D};
        const std::vector<uint32_t> ids = smu.MessageIds();
        EXPECT_EQ(std::vector<uint32_t>(ids.begin() + 5, ids.end()), polls);
        EXPECT_EQ(smu.received[0].args[0], 0u);
        EXPECT_EQ(smu.received[1].args[0], 3u);
        EXPECT_EQ(smu.received[3].args[0], 5u);
        EXPECT_EQ(smu.received[5].args[0], 3u);
    }
}

// The base joins the replies to 0x0B as the high part and 0x0C as the low part, giving
// 0x2C0DE0000. The table version stays 0 and the size is fixed.
TEST_F(SmuDiscoveryTest, PinnacleRidgeAsksNoVersionAndAlwaysHas652Bytes) {
    machine.signature = 0x800F82;
    machine.pkgType = 2;
    FakeSmu& smu = AddSmu(0, ardentis::test::kZenRsmu);
    smu.replies[0x0B].args = {0x2, 0, 0, 0, 0, 0};
    smu.replies[0x0C].args = {0xC0DE0000, 0, 0, 0, 0, 0};
    smu.replies[0x0A] = {};
    EXPECT_EQ(Initialize(), 0u);
    EXPECT_EQ(smu.MessageIds(), (std::vector<uint32_t>{0x0B, 0x0C, 0x0A}));
    EXPECT_EQ(smus[0].table1.base, 0x2C0DE0000u);
    EXPECT_EQ(smus[0].table1.version, 0u);
    EXPECT_EQ(smus[0].table1.size, 652u);
    EXPECT_TRUE(Traced("smuGetBaseAddress2 - status = 0x0 - 0xC0DE0000"));
}

TEST_F(SmuDiscoveryTest, ColfaxSendsNothingAndHasNoTableSize) {
    machine.signature = 0x800F82;
    machine.pkgType = 4;
    AddSmu(0, ardentis::test::kZenRsmu);
    // No message is sent, yet the record is valid; the missing table size is what gives this
    // status.
    EXPECT_EQ(Initialize(), 0xC0000058u);
    EXPECT_EQ(machine.messagesSent, 0);
    EXPECT_EQ(smus[0].isValid, 1u);
    EXPECT_EQ(smus[0].table1.version, 0u);
    EXPECT_TRUE(Traced("smuGetPmTableSize - tableVersion = 0x000000, table1.size = 0, table2.size = 0"));
}

TEST_F(SmuDiscoveryTest, AnUnknownTableVersionLeavesTheTableWithoutSize) {
    // A version the size lookup does not know gives the same status as Colfax and allocates no
    // buffer.
    AddMatisse(0, 0x240999);
    EXPECT_EQ(Initialize(), 0xC0000058u);
    EXPECT_EQ(smus[0].table1.size, 0u);
    EXPECT_EQ(smus[0].table1.logicalAddress, nullptr);
}

TEST_F(SmuDiscoveryTest, APollRefusedForAPrerequisiteIsRetriedFiveTimes) {
    struct Case {
        int refusals;
        uint32_t status;
        size_t retryLines;
    };
    // The poll is refused as many times as prerequisiteRefusals says. Six refusals fill the first
    // try and all five retries, so initialisation fails with 0xFD and no buffer. With two
    // refusals, the third attempt succeeds after two retry lines. Each case installs a new SMU on
    // bus 0.
    for (const Case& c : {Case{6, 0xFD, 5}, Case{2, 0, 2}}) {
        SCOPED_TRACE(c.refusals);
        FakeSmu& smu = AddMatisse(0);
        smu.replies[0x05].prerequisiteRefusals = c.refusals;
        EXPECT_EQ(Initialize(), c.status);
        EXPECT_EQ(TracedStartingWith("initializeAmdSmuMailboxPmTables - Retry smuPollPmTables "), c.retryLines);
        EXPECT_TRUE(Traced("initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 1/5"));
        EXPECT_EQ(Traced("initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 5/5"), c.retryLines == 5);
        EXPECT_EQ(smus[0].table1.logicalAddress != nullptr, c.status == 0);
    }
}

// With no answer, the base address stays 0 and is traced as sixteen zero digits, while the record
// is still marked valid.
TEST_F(SmuDiscoveryTest, AMailboxThatNeverAnswersLeavesTheTableUnlocated) {
    AddMatisse(0).silent = true;
    EXPECT_EQ(Initialize(), 0x80000011u);
    EXPECT_EQ(smus[0].isValid, 1u);
    EXPECT_EQ(smus[0].table1.base, 0u);
    EXPECT_TRUE(Traced("smuGetBaseAddress1 - status = 0x80000011 - 0x0000000000000000"));
}

struct RefusedMachine {
    const char* what;
    const char* vendor;
    uint32_t signature;
    bool scans;  // gets as far as the package type
};

// Intel and older AMD signatures are refused before the package type is read, so no pkgType line
// is traced. The Hygon and 0xB50F00 cases get that far before refusing. In every case no message
// is sent and no record becomes valid.
TEST_F(SmuDiscoveryTest, OnlyAmdAndHygonOfFamily17hAndLaterAreScanned) {
    const RefusedMachine cases[] = {
        {"Intel", "GenuineIntel", 0x906A3, false},
        {"AMD family 15h", "AuthenticAMD", 0x600F20, false},
        {"AMD family 10h", "AuthenticAMD", 0x100F42, false},
        {"Hygon of a generation without mailboxes", "HygonGenuine", 0x900F01, true},
        {"AMD of a generation without mailboxes", "AuthenticAMD", 0xB50F00, true},
    };
    AddMatisse(0);
    for (const RefusedMachine& c : cases) {
        SCOPED_TRACE(c.what);
        machine.vendor = c.vendor;
        machine.signature = c.signature;
        EXPECT_EQ(Initialize(), 0xC00000BBu);
        EXPECT_EQ(TracedStartingWith("InitializeAmdSmuMailboxes - pkgType = "), c.scans ? 1u : 0u);
        EXPECT_EQ(smus[0].isValid, 0u);
        EXPECT_EQ(machine.messagesSent, 0);
    }
}

TEST_F(SmuDiscoveryTest, ARepeatedInitializationStartsFromZeroedRecords) {
    // After a second call with only bus 0x20, that bus moves into record 0 and record 1 is cleared
    // along with its buffer pointer, so nothing is kept from the first call.
    machine.nodeBuses = {0x00, 0x20};
    AddMatisse(0x00);
    AddMatisse(0x20);
    ASSERT_EQ(Initialize(), 0u);
    machine.nodeBuses = {0x20};
    ASSERT_EQ(Initialize(), 0u);
    EXPECT_EQ(smus[0].pciBus, 0x20u);
    EXPECT_EQ(smus[1].isValid, 0u);
    EXPECT_EQ(smus[1].table1.logicalAddress, nullptr);
}

// Table index 2, and a bus with no record, both give 0xC000028C. Index 1 on Matisse, which has no
// second table, gives 0xC00000BB with size 0. A 1303-byte buffer gets 0xC0000023 together with the
// needed size 1304 and the version, without a poll or a write. Only the full read sends one poll.
TEST_F(SmuDiscoveryTest, TableReadsAnswerSizeAndVersionEvenToAShortBuffer) {
    FakeSmu& smu = AddMatisse(0x20);
    machine.nodeBuses = {0x20};
    ASSERT_EQ(Initialize(), 0u);
    std::vector<uint8_t> buffer(1304, 0xEE);
    uint32_t size = 0, version = 0;
    StderrLinesOf([&] {
        EXPECT_EQ(AmdReadPmTable(0x20, 2, buffer.data(), 1304, &size, &version), 0xC000028Cu);
        EXPECT_EQ(AmdReadPmTable(0x00, 0, buffer.data(), 1304, &size, &version), 0xC000028Cu);
        EXPECT_EQ(AmdReadPmTable(0x20, 1, buffer.data(), 1304, &size, &version), 0xC00000BBu);
        EXPECT_EQ(size, 0u);
        smu.received.clear();
        EXPECT_EQ(AmdReadPmTable(0x20, 0, buffer.data(), 1303, &size, &version), 0xC0000023u);
        EXPECT_EQ(size, 1304u);
        EXPECT_EQ(version, 0x240903u);
        EXPECT_TRUE(smu.received.empty()) << "a short buffer polls nothing";
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(AmdReadPmTable(0x20, 0, buffer.data(), 1304, &size, &version), 0u);
    });
    EXPECT_EQ(smu.MessageIds(), std::vector<uint32_t>{0x05});
    EXPECT_EQ(buffer[0], 0x00) << "the program's stand-in buffer is zeroed";
}

}  // namespace
