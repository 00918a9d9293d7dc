// Request 0x1E answered by the driver core's SMU mailbox library: discovery at module load,
// table reads through the request dispatch with the real record layout, release at unload.
// The SMUs are scripted behind the core's SMN service; the tables live in simulated memory,
// which each poll rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/core_fixture.h"
#include "smu/amd-mailbox.h"
#include "tests/smu_driver/scripted_smn.h"

extern "C" {
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_glue.h"
#include "driver/pelmix_ioctl.h"
#include "driver/pelmix_status.h"
}

namespace {

using smutest::FakeSmu;

// Bytes of table 1 that each scripted poll writes and that a full reply carries after the kHeader
// bytes of size and version.
constexpr uint32_t kMatisseTable = 1304;  // version 0x240903
// The size and version dwords at the front of every reply; a record of exactly this size asks for
// them alone.
constexpr uint32_t kHeader = 8;
// Base of the simulated memory declared in Machine. Each SMU's table sits at kTableArea + bus *
// 0x1000, so bus 0x20 gets 0xD0020000, and bus 0xFF still ends inside the 0x100000-byte region.
constexpr uint64_t kTableArea = 0xD0000000;

// A Ryzen 3000 (Matisse, package type AM4) whose nodes sit at 00:18.0, 00:19.0 ... and name
// the given root-complex buses; simulated memory for the tables.
std::string Machine(const std::vector<uint32_t>& buses) {
    // The fixed part covers two CPUs, their CPUID leaves, the MCFG window and the memory that
    // holds every table; the loop below adds each node's own lines.
    std::string text =
        "cpus 2\n"
        "cpuid 0 = 0x10 0 0 0\n"
        "vendor \"AuthenticAMD\"\n"
        "cpuid 1 = 0x00870F10 0x00100800 0x7ED8320B 0x178BFBFF\n"
        "cpuid 0x80000000 = 0x80000020 0 0 0\n"
        "cpuid 0x80000001 = 0x00870F10 0x20000000 0x75C237FF 0x2FD3FBFF\n"
        "cpuid 0x8000001E = 0 0x00000100 0x00000000 0\n"
        "acpi MCFG 0xE0000000/0/0-255\n"
        "memory 0xD0000000 0x100000\n";
    // Node n is device 0x18 + n, so node 1 is 00:19.0. Its dword at 0x84 answers the bus it was
    // given: buses {0x00, 0x40} make 00:19.0 answer 0x40.
    for (size_t node = 0; node < buses.size(); ++node) {
        // 160 bytes hold both lines, since the bus takes at most eight hex digits.
        char line[160];
        std::snprintf(line, sizeof(line), "pci 00:%02zX.0 1022:1440 class=060000\npci-dword 00:%02zX.0 0x84 0x%X\n",
                      0x18 + node, 0x18 + node, buses[node]);
        text += line;
    }
    return text;
}

// SMUs are scripted with AddSmu, the module is loaded on a described machine with Load, and
// requests go in raw through the dispatch. Tests that call init_blob themselves must also unload
// themselves.
class SmuRequestTest : public coretest::CoreTest {
protected:
    void TearDown() override {
        // Only a test that went through Load is unloaded here, so a test that called init_blob
        // directly must not be unloaded twice.
        if (loaded_) deinit_blob();
        // The SMN wrappers look SMUs up in this map, so it is emptied before smus_ frees the SMUs
        // it points to.
        smutest::smnSmus.clear();
        coretest::CoreTest::TearDown();
    }

    // Each bus gets a scripted Zen 2 SMU whose table lives at kTableArea + bus * 0x1000 and
    // whose every poll writes (bus, poll count) into each dword of it.
    FakeSmu& AddSmu(uint32_t bus) {
        // A unique_ptr keeps each SMU at a stable address while the vector grows, which the map
        // entry and the returned reference rely on.
        auto& smu = smus_.emplace_back(
            std::make_unique<FakeSmu>(ardentis::test::kServerRsmu));
        // Starting with a done response lets the driver's first wait end at once; one test
        // overrides it with 0.
        smu->SetResponse(smutest::kResponseDone);
        const uint64_t base = kTableArea + bus * 0x1000ull;
        // Each dword holds the bus in its top 16 bits and the fixture-wide poll count below. Bus
        // 0x20 on the third poll gives 0x00200003, so a copy shows which SMU and which poll it
        // came from.
        smutest::ScriptMatisse(*smu, base, 0x240903, [this, base, bus] {
            std::vector<uint32_t> table(kMatisseTable / 4, bus << 16 | ++polls_);
            WriteMemorySpace(base, table.data(), kMatisseTable);
        });
        // Registering the SMU under its bus makes the wrappers send that bus's SMN accesses to it.
        smutest::smnSmus[bus] = smu.get();
        return *smu;
    }

    // SMUs must be added before this call, because init_blob runs discovery and the first polls at
    // once.
    void Load(const std::vector<uint32_t>& buses) {
        coretest::LoadMachine(Machine(buses));
        init_blob();
        loaded_ = true;
    }

    // A record holds bus, table index and size as three dwords, followed by 0xEE filler. It is
    // never shorter than 12 bytes, so sizes 8 or 7 still carry all three fields while the size
    // field tells the driver the smaller number.
    static std::vector<uint8_t> Record(uint32_t bus, uint32_t index, uint32_t size) {
        std::vector<uint8_t> record(std::max<uint32_t>(size, 12), 0xEE);
        const uint32_t fields[3] = {bus, index, size};
        std::memcpy(record.data(), fields, sizeof(fields));
        return record;
    }

    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }

    // The record is answered in place: the driver writes its reply into the same bytes.
    static u32 Request(std::vector<uint8_t>& record) {
        return pelmix_dispatch(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data());
    }

    // The counter is shared by every SMU in the test, so each poll on any bus yields a new value.
    uint32_t polls_ = 0;

private:
    std::vector<std::unique_ptr<FakeSmu>> smus_;
    bool loaded_ = false;
};

TEST_F(SmuRequestTest, LoadLogsDiscoverySizingAndMapping) {
    AddSmu(0);
    Load({0});
    for (const char* line : {
             "InitializeAmdSmuMailboxes - pkgType = 2",
             "InitializeAmdSmuMailboxes - nodesPerPackage = 1",
             "getCodename - 0x00870F10",
             "InitializeAmdSmuMailbox - codename = 12 - Matisse",
             "MP1 Mailbox offsets: cmd - 0x03B10530, rsp - 0x03B1057C, args - 0x03B109C4, interface v11",
             "HSMP Mailbox offsets: cmd - 0x03B10534, rsp - 0x03B10980, args - 0x03B109E0",
             "RSMU Mailbox offsets: cmd - 0x03B10524, rsp - 0x03B10570, args - 0x03B10A40",
             "smuGetPmTableInfo - Matisse",
             "smuGetBaseAddress1",
             "smuGetBaseAddress1 - status = 0x0 - 0x00000000D0000000",
             "smuGetPmTableInfo - status = 0x0 - 0x00240903",
             "smuGetPmTableSize - tableVersion = 0x240903, table1.size = 1304, table2.size = 0",
             "smuPollPmTables - table1.base - 0x00000000D0000000, table1.size - 1304, table1.pollMsgId - 0x05",
             "smuPollPmTables - status = 0x0",
             "mapPmTables - table1.size - 1304",
         })
        EXPECT_TRUE(coretest::Logged(line)) << line;
    const auto lines = coretest::CoreLines();
    // The logical address varies from run to run, so only its prefix is matched, and it must
    // appear exactly once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("mapPmTables - table1.logicalAddress - 0x", 0) == 0; }),
              1);
    // Each mailbox offset line must start with the control prefix shown, ahead of "pelmix: ", in
    // the raw log.
    for (const std::string& raw : sim::RawLogLines()) {
        if (raw.find("Mailbox offsets") != std::string::npos) {
            EXPECT_EQ(raw.rfind("\0017pelmix: ", 0), 0u) << raw;
        }
    }
}

TEST_F(SmuRequestTest, EveryReadPollsAndCopiesAFreshTable) {
    FakeSmu& smu = AddSmu(0x20);
    Load({0x20});

    // The record is 12 bytes but asks for 8. An unchanged size dword at offset 8 therefore shows
    // that nothing past the header was written.
    auto header = Record(0x20, 0, kHeader);
    ASSERT_EQ(Request(header), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(header, 0), kMatisseTable);
    EXPECT_EQ(U32At(header, 4), 0x240903u);
    EXPECT_EQ(U32At(header, 8), kHeader) << "only the header is answered";

    // Discovery's messages are dropped so that only the two full reads are counted.
    smu.received.clear();
    std::vector<uint32_t> firsts;
    // The poll counter guarantees that two reads differ only if each one polled again before
    // copying.
    for (int read = 0; read < 2; ++read) {
        auto record = Record(0x20, 0, kHeader + kMatisseTable);
        ASSERT_EQ(Request(record), PELMIX_SUCCESS);
        EXPECT_EQ(U32At(record, 0), kMatisseTable);
        EXPECT_EQ(U32At(record, 4), 0x240903u);
        const uint32_t first = U32At(record, kHeader);
        EXPECT_EQ(first >> 16, 0x20u);
        // Every dword of the table holds the same value, so a matching last dword shows that all
        // 1304 bytes were copied.
        EXPECT_EQ(U32At(record, kHeader + kMatisseTable - 4), first) << "the whole table, up to its last dword";
        firsts.push_back(first);
    }
    EXPECT_NE(firsts[0], firsts[1]);
    EXPECT_EQ(smu.MessageIds(), (std::vector<uint32_t>{0x05, 0x05}));
}

// The top 16 bits of the first table dword show which bus's table each reply came from.
TEST_F(SmuRequestTest, EachNodesBusReadsItsOwnSmu) {
    AddSmu(0x00);
    AddSmu(0x40);
    Load({0x00, 0x40});
    for (uint32_t bus : {0x00u, 0x40u}) {
        auto record = Record(bus, 0, kHeader + kMatisseTable);
        ASSERT_EQ(Request(record), PELMIX_SUCCESS) << bus;
        EXPECT_EQ(U32At(record, kHeader) >> 16, bus);
    }
}

// One request that must be refused: its description, the three record fields and the status
// expected.
struct Refusal {
    const char* what;
    uint32_t bus, index, size;
    u32 status;
};

TEST_F(SmuRequestTest, RefusedRequestsCopyNothing) {
    AddSmu(0);
    Load({0});
    // Bus 0x20 has no SMU on this machine, and 7 bytes is below the 8-byte header. 0x10000 +
    // kHeader + 1 asks for 0x10001 table bytes.
    const Refusal cases[] = {
        {"table index 2", 0, 2, kHeader + kMatisseTable, PELMIX_OUT_OF_RANGE},
        {"a bus without an SMU", 0x20, 0, kHeader + kMatisseTable, PELMIX_OUT_OF_RANGE},
        {"a second table this SMU does not have", 0, 1, kHeader + kMatisseTable, PELMIX_NOT_SUPPORTED},
        {"a record shorter than the header", 0, 0, 7, PELMIX_INVALID_SIZE},
        {"more than 64 KiB of table", 0, 0, 0x10000 + kHeader + 1, PELMIX_INVALID_SIZE},
    };
    for (const Refusal& c : cases) {
        auto record = Record(c.bus, c.index, c.size);
        const auto sent = record;
        EXPECT_EQ(Request(record), c.status) << c.what;
        // The whole record is compared, so even the size and version dwords must stay as sent.
        EXPECT_EQ(record, sent) << c.what;
    }
}

TEST_F(SmuRequestTest, ATableLargerThanARequestCanCarryIsRefusedNotTruncated) {
    AddSmu(0);
    Load({0});
    // Table 1 is set beyond 0x10000 bytes, so both a header-only request and the largest allowed
    // request must be refused.
    smus[0].table1.size = 0x10000 + 4;  // as a future size table might say
    for (uint32_t size : {kHeader, 0x10000 + kHeader}) {
        auto record = Record(0, 0, size);
        const auto sent = record;
        EXPECT_EQ(Request(record), PELMIX_INVALID_SIZE) << size;
        EXPECT_EQ(record, sent) << size;
    }
    // The discovered size is put back before TearDown unloads the module.
    smus[0].table1.size = kMatisseTable;
}

TEST_F(SmuRequestTest, ABufferOneByteShortGetsSizeAndVersionOnly) {
    FakeSmu& smu = AddSmu(0);
    Load({0});
    // Cleared so that any message seen afterwards would come from this request.
    smu.received.clear();
    auto record = Record(0, 0, kHeader + kMatisseTable - 1);
    const auto sent = record;
    ASSERT_EQ(Request(record), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(record, 0), kMatisseTable);
    EXPECT_EQ(U32At(record, 4), 0x240903u);
    // Bytes past the header are compared with what was sent, so not even part of the table may be
    // copied.
    EXPECT_TRUE(std::equal(record.begin() + kHeader, record.end(), sent.begin() + kHeader));
    EXPECT_TRUE(smu.received.empty()) << "nothing is polled for a table that is not copied";
}

TEST_F(SmuRequestTest, AnSmuThatDoesNotAnswerTheFirstReadStillGetsItsMessage) {
    FakeSmu& smu = AddSmu(0);
    // With a response of 0, the driver's wait for an earlier answer never sees one; discovery must
    // still send 0x06, 0x08 and 0x05 in that order.
    smu.SetResponse(0);  // no earlier exchange has left an answer
    Load({0});
    // The driver is expected to read the response register exactly 8192 times before it sends its
    // first message.
    EXPECT_EQ(smu.rspReadsBeforeFirstMessage, 8192);
    EXPECT_EQ(smu.MessageIds(), (std::vector<uint32_t>{0x06, 0x08, 0x05}));
    auto record = Record(0, 0, kHeader + kMatisseTable);
    EXPECT_EQ(Request(record), PELMIX_SUCCESS);
}

TEST_F(SmuRequestTest, APollRefusedBeyondTheRetriesLeavesTheTableUnmapped) {
    FakeSmu& smu = AddSmu(0);
    // Six refusals cover the first attempt and all five retries, so the poll never succeeds.
    smu.replies[0x05].prerequisiteRefusals = 6;
    Load({0});
    const auto lines = coretest::CoreLines();
    std::vector<std::string> retries;
    // Only the retry lines are kept, so the other discovery lines do not affect the comparison.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(retries),
                 [](const std::string& l) { return l.find("Retry") != std::string::npos; });
    EXPECT_EQ(retries, (std::vector<std::string>{
                           "initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 1/5",
                           "initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 2/5",
                           "initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 3/5",
                           "initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 4/5",
                           "initializeAmdSmuMailboxPmTables - Retry smuPollPmTables 5/5",
                       }));
    // Because the poll never succeeded, no mapping is made and none is left live.
    EXPECT_FALSE(coretest::Logged("mapPmTables - table1.size - 1304"));
    EXPECT_TRUE(smutest::liveMappings.empty());

    // The table has a size but no mapping: its SMU answers with its size and "not supported".
    auto record = Record(0, 0, kHeader + kMatisseTable);
    EXPECT_EQ(Request(record), PELMIX_NOT_SUPPORTED);
}

TEST_F(SmuRequestTest, UnloadReleasesEveryMappingEvenAfterAFailedOne) {
    AddSmu(0x00);
    AddSmu(0x20);
    coretest::LoadMachine(Machine({0x00, 0x20}));
    // The set is emptied before init_blob, so the count below covers only the module's mappings.
    smutest::liveMappings.clear();
    sim::InjectFault(sim::Fault::IoRemap, 0, 1);  // the first SMU's table cannot be mapped
    init_blob();
    sim::ClearFaults();
    // Only the second SMU's table is mapped.
    EXPECT_EQ(smutest::liveMappings.size(), 1u);
    auto first = Record(0x00, 0, kHeader + kMatisseTable);
    // The unmapped first SMU reports "not supported", while the second is still served.
    EXPECT_EQ(Request(first), PELMIX_NOT_SUPPORTED);
    auto second = Record(0x20, 0, kHeader + kMatisseTable);
    EXPECT_EQ(Request(second), PELMIX_SUCCESS);
    deinit_blob();
    // Unload must release the second SMU's mapping even though the first SMU never had one.
    EXPECT_TRUE(smutest::liveMappings.empty());
    EXPECT_TRUE(coretest::Logged("CleanupAmdSmuMailboxes"));
}

TEST_F(SmuRequestTest, AnIntelMachineHasNoSmus) {
    coretest::LoadMachine("intel-desktop");
    init_blob();
    auto record = Record(0, 0, kHeader);
    // With no SMU found, every bus is out of range.
    EXPECT_EQ(Request(record), PELMIX_OUT_OF_RANGE);
    // Discovery must not reach the package-type line on this machine.
    EXPECT_FALSE(coretest::Logged("InitializeAmdSmuMailboxes - pkgType = 0"));
    deinit_blob();
}

}  // namespace
