// The program's build of the SMU mailbox library on the simulated AMD machines: run under
// "scripts/simrun <machine> --", it identifies the processor with CPUID, finds the nodes with
// PCI configuration reads and talks to each SMU with SendSmuMessage, all through the driver
// client, as the register dump does. Then the driver's own copy of each table, read with
// request 0x1E through the same client, must agree with what the program's build found. The
// expectations are worked out by hand from the descriptions in sim/machines/. Without a
// simulated machine these tests are skipped.
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"
#include "platform/trace.h"
#include "smu/amd-mailbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Expectation {
    const char* machine;
    uint32_t status;
    std::vector<uint32_t> buses;  // of the SMUs found, in node order
    uint32_t nodesPerPackage;
    uint32_t codename;
    uint32_t version;
    uint32_t size1, size2;
};

const Expectation kMachines[] = {
    // Zen and the first Threadripper: mailboxes, but no PM table the library knows how to find.
    {"ryzen7-1800x", 0xC00000BB, {0x00}, 1, 3, 0, 0, 0},
    {"threadripper-1950x", 0xC00000BB, {0x00, 0x40}, 2, 2, 0, 0, 0},
    {"ryzen9-3950x", 0, {0x00}, 1, 12, 0x240803, 2020, 0},
    {"raven-ridge-apu", 0, {0x00}, 1, 8, 0x1E0004, 1544, 164},
    {"cezanne-unsupported-table", 0, {0x00}, 1, 24, 0x400002, 2344, 0},
    {"epyc-genoa-2s", 0, {0x00, 0x80}, 1, 26, 0x470304, 3496, 0},
    // Family 15h: no SMU records at all.
    {"carrizo-laptop", 0xC00000BB, {}, 0, 0, 0, 0, 0},
};

class ProgramMailboxes : public testing::Test {
protected:
    void SetUp() override {
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        if (machine == nullptr) GTEST_SKIP() << "not running on a simulated machine (scripts/simrun)";
        for (const Expectation& e : kMachines)
            if (std::strcmp(e.machine, machine) == 0) expected = &e;
        ASSERT_NE(expected, nullptr) << "no expectations for machine " << machine;
        ASSERT_TRUE(ardentis::ProcessKernelMode()->IsDriverLoaded());
    }
    void TearDown() override { CleanupAmdSmuMailboxes(); }

    const Expectation* expected = nullptr;
};

TEST_F(ProgramMailboxes, FindEverySmuAndItsTablesThroughTheDriverClient) {
    ardentis::EnableTrace(true);  // asked for, the trace goes to standard error
    testing::internal::CaptureStderr();
    const uint32_t status = InitializeAmdSmuMailboxes();
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, expected->status);

    size_t found = 0;
    while (found < AMD_SMU_COUNT && smus[found].isValid) ++found;
    ASSERT_EQ(found, expected->buses.size());
    for (size_t k = 0; k < found; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(smus[k].pciBus, expected->buses[k]);
        EXPECT_EQ(smus[k].codename, expected->codename);
        EXPECT_EQ(smus[k].nodesPerPackage, expected->nodesPerPackage);
        EXPECT_EQ(smus[k].table1.version, expected->version);
        EXPECT_EQ(smus[k].table1.size, expected->size1);
        EXPECT_EQ(smus[k].table2.size, expected->size2);
        EXPECT_EQ(smus[k].table1.logicalAddress != nullptr, expected->size1 != 0);
    }

    // The trace goes to standard error as the library's own lines, without the driver's prefix.
    if (found > 0) {
        std::string line = "InitializeAmdSmuMailbox - codename = " + std::to_string(expected->codename) + " - " +
                           getCodenameString(expected->codename) + "\n";
        EXPECT_NE(trace.find(line), std::string::npos) << trace;
    }
    EXPECT_EQ(trace.find("pelmix"), std::string::npos) << trace;
}

TEST_F(ProgramMailboxes, TheDriverServesTheTablesTheProgramFound) {
    testing::internal::CaptureStderr();
    InitializeAmdSmuMailboxes();
    testing::internal::GetCapturedStderr();
    IKernelMode* kernel = ardentis::ProcessKernelMode();
    for (uint32_t bus : expected->buses) {
        SCOPED_TRACE(bus);
        PmTableBuffer table;
        const bool read = kernel->AmdReadPmTable(bus, 0, &table);
        std::unique_ptr<uint8_t[]> owned(table.data);
        EXPECT_EQ(read, expected->size1 != 0);
        if (!read) continue;
        ASSERT_EQ(table.size, expected->size1 + 8);
        uint32_t header[2];
        std::memcpy(header, table.data, sizeof(header));
        EXPECT_EQ(header[0], expected->size1);
        EXPECT_EQ(header[1], expected->version);
    }
}

}  // namespace
