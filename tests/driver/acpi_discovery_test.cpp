// ACPI discovery of the PM timer, HPET and MCFG, with the lines it logs, and the timer
// readings built on it.
#include <gtest/gtest.h>

#include <cstring>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"

namespace {

using coretest::CoreLines;
using coretest::CoreTest;
using coretest::LoadMachine;
using coretest::Logged;

// MCFG header only (length 44): no allocation entries at all.
const char* kEmptyMcfgMachine =
    "cpus 1\n"
    "acpi-raw MCFG 4D434647 2C000000 01 00 53494D504320 53494D424F415244 01000000 53494D20 01010000\\\n"
    "  0000000000000000\n";

// The first GetPMTimerPort call runs discovery and logs every table it scans. The HPET frequency
// is 10^15 integer-divided by the divider: 10^15 / 41666667 = 23999999. The register sizes add up
// to the logged total: six 8-byte fields plus 200 and 776 make 1024.
TEST_F(CoreTest, DiscoveryLogsEachTableAndWhatItFound) {
    LoadMachine("intel-desktop");
    ASSERT_EQ(GetPMTimerPort(), 0x1808u);
    std::vector<std::string> expected = {
        "misc 841",
        "misc 1038",
        "scanAcpiTableForStuff: table: ALASKASIMBOARD\x01, lenght 244",
        "PM Timer: Port = 0x00001808, Frequency: 3579545 Hz",
        "scanAcpiTableForStuff: table: ALASKASIMBOARD\x01, lenght 56",
        "HPET Timer: Address = 0x00000000FED00000, 10^9 Divider: 41666667, Frequency: 23999999 Hz",
        "HPET generalCapabilities size is 8 bytes",
        "HPET reserved1 size is 8 bytes",
        "HPET generalConfiguration size is 8 bytes",
        "HPET reserved2 size is 8 bytes",
        "HPET generalInterruptStatus size is 8 bytes",
        "HPET reserved3 size is 200 bytes",
        "HPET counter size is 8 bytes",
        "HPET reserved4 size is 776 bytes",
        "HPET size is 1024 bytes",
        "scanAcpiTableForStuff: table: ALASKASIMBOARD\x01, lenght 60",
        "Found 1 PCI segment groups",
        "Address = 0x00000000E0000000, Segment = 0x0000, StartBus = 0x00, EndBus = 0xFF",
    };
    EXPECT_EQ(CoreLines(), expected);
    EXPECT_EQ(pmTimer.port, 0x1808u);
    EXPECT_EQ(pmTimer.frequency, 3579545u);
    EXPECT_EQ(hpetTimer.base, 0xFED00000u);
    ASSERT_EQ(mcfg.count, 1u);
    EXPECT_EQ(mcfg.entries[0].baseAddress, 0xE0000000u);
    EXPECT_EQ(std::string(mcfg.header.signature, 4), "MCFG");

    sim::ClearLog();
    // Discovery runs once; later calls log one line and return the stored port without rescanning.
    EXPECT_EQ(GetPMTimerPort(), 0x1808u);  // later calls only answer
    EXPECT_EQ(CoreLines(), std::vector<std::string>{"misc 841"});
}

TEST_F(CoreTest, OemTextWithoutAnEndStopsAtTheTablesEnd) {
    // A 48-byte "FACP" whose bytes after the length are all 'A': no NUL to end the text,
    // and more text in the memory after it.
    std::string raw = "cpus 1\nacpi-raw FACP 46414350 30000000";
    // The raw bytes are the signature, the length 30000000 read lowest byte first (48), then 40
    // bytes of 'A'. The logged text runs from byte 10 to the table's last byte, giving 38 'A's.
    // The "B" bytes placed in memory after the table therefore never appear.
    for (int i = 8; i < 48; i++) raw += " 41";
    LoadMachine(raw + "\nbytes 0x7FF00030 42424242\n");
    GetPMTimerPort();
    EXPECT_TRUE(Logged("scanAcpiTableForStuff: table: " + std::string(38, 'A') + ", lenght 48"));
    EXPECT_EQ(ulPMTmrPort, 0u);
}

TEST_F(CoreTest, PortThatDoesNotAnswerIsDropped) {
    struct Case {
        const char* name;
        const char* machine;
    } cases[] = {
        {"reads all ones", "cpus 1\nport 0x508 0xFFFFFFFF\nacpi FACP pm-timer=0x508\n"},
        {"nothing at the port", "cpus 1\nacpi FACP pm-timer=0x508\n"},
    };
    // Both ways of a port not answering, all ones or no device at all, leave the port at 0, and
    // the PM timer then gives no reading.
    for (const Case& c : cases) {
        LoadMachine(c.machine);
        EXPECT_EQ(GetPMTimerPort(), 0u) << c.name;
        TimerValue reading{};
        EXPECT_FALSE(ReadPmTimerValue(&reading)) << c.name;
    }
}

TEST_F(CoreTest, MachineWithoutPmTimerStillHasItsHpet) {
    // This machine's HPET divider is 52083333, so its frequency is 10^15 / 52083333 by the same
    // integer division.
    LoadMachine("intel-no-pm-timer");
    EXPECT_EQ(GetPMTimerPort(), 0u);
    EXPECT_FALSE(Logged("PM Timer: Port = 0x00000000, Frequency: 3579545 Hz"));
    TimerValue reading{};
    EXPECT_FALSE(ReadPmTimerValue(&reading));
    ASSERT_TRUE(ReadHpetTimerValue(&reading));
    EXPECT_EQ(reading.frequency, 1000000000000000ull / 52083333);
}

TEST_F(CoreTest, TimerReadingsGiveCountAndFrequency) {
    LoadMachine("intel-desktop");
    GetPMTimerPort();
    sim::UseManualClock();
    sim::SetPmTimer(0x123456);
    sim::SetHpetCounter(0x1122334455ull);
    sim::ClearLog();
    TimerValue pm{}, hpet{};
    // With the manual clock the counters hold exactly the values set, so the reading and the
    // logged hex text can be compared exactly.
    ASSERT_TRUE(ReadPmTimerValue(&pm));
    EXPECT_EQ(pm.count, 0x123456u);
    EXPECT_EQ(pm.frequency, 3579545u);
    ASSERT_TRUE(ReadHpetTimerValue(&hpet));
    EXPECT_EQ(hpet.count, 0x1122334455ull);
    EXPECT_EQ(hpet.frequency, 23999999u);
    EXPECT_EQ(CoreLines(), (std::vector<std::string>{"ReadPmTimerValue, PM = 0x00123456. ret = 0",
                                                     "ReadHpetTimerValue, HPET = 0x0000001122334455."}));
    // A null output pointer fails both readers without logging a reading.
    EXPECT_FALSE(ReadPmTimerValue(nullptr));
    EXPECT_FALSE(ReadHpetTimerValue(nullptr));
    EXPECT_EQ(sim::OutstandingAllocations(), 1);  // only the MCFG entries
}

TEST_F(CoreTest, DisabledHpetIsNotUsed) {
    // An HPET described with enabled=0 is not taken, so the base stays 0 and no HPET reading is
    // given.
    LoadMachine("cpus 1\nhpet base=0xFED00000 enabled=0\nacpi HPET\n");
    GetPMTimerPort();
    EXPECT_EQ(hpetTimer.base, 0u);
    TimerValue reading{};
    EXPECT_FALSE(ReadHpetTimerValue(&reading));
}

TEST_F(CoreTest, McfgWithoutEntriesIsIgnored) {
    // A header-only MCFG yields no entries, and the segment-group line is not logged for it.
    LoadMachine(kEmptyMcfgMachine);
    GetPMTimerPort();
    EXPECT_EQ(mcfg.count, 0u);
    EXPECT_FALSE(Logged("Found 0 PCI segment groups"));
}

TEST_F(CoreTest, TableClaimingMoreThanItsMemoryIsNotFound) {
    // An MCFG header claiming 16 MiB, with nothing like that behind it.
    LoadMachine("cpus 1\nacpi-raw MCFG 4D434647 00000001 01 00 53494D504320 53494D424F415244\n");
    // The length bytes 00000001, read lowest byte first, give 0x01000000, the 16 MiB of the
    // comment. The lookup fails with a nonzero result, and discovery then records no MCFG entries.
    const void* table = nullptr;
    EXPECT_NE(pelmix_acpi_get_table("MCFG", 0, &table), 0);
    GetPMTimerPort();
    EXPECT_EQ(mcfg.count, 0u);
}

TEST_F(CoreTest, McfgOf44BytesKeepsTheEarlierEntries) {
    LoadMachine("intel-desktop");
    GetPMTimerPort();
    ASSERT_EQ(mcfg.count, 1u);
    const McfgAllocation* before = mcfg.entries;
    uint8_t table[44] = {'M', 'C', 'F', 'G', 44};
    // readMcfgPci counts 16-byte entries after the 44-byte header: (44 - 44) / 16 = 0. A table
    // with no entries leaves the earlier array, its count and its pointer in place.
    readMcfgPci(table, sizeof(table));
    EXPECT_EQ(mcfg.count, 1u);
    EXPECT_EQ(mcfg.entries, before);
    EXPECT_EQ(mcfg.entries[0].baseAddress, 0xE0000000u);
}

TEST_F(CoreTest, NewMcfgReplacesTheEntries) {
    LoadMachine("intel-desktop");
    GetPMTimerPort();
    std::vector<uint8_t> table(44 + 32, 0);
    std::memcpy(table.data(), "MCFG", 4);
    table[44 + 16 + 11] = 0x7F;  // second entry: buses 0 to 0x7F at base 0
    // 76 bytes give (76 - 44) / 16 = 2 entries. The second starts at byte 60, and its byte 11 is
    // the end bus.
    readMcfgPci(table.data(), static_cast<u32>(table.size()));
    ASSERT_EQ(mcfg.count, 2u);
    EXPECT_EQ(mcfg.entries[1].endBus, 0x7F);
    EXPECT_EQ(sim::OutstandingAllocations(), 1);  // the first array was freed
}

TEST_F(CoreTest, ReleaseResourcesFreesTheMcfgEntries) {
    LoadMachine("intel-desktop");
    GetPMTimerPort();
    ASSERT_EQ(sim::OutstandingAllocations(), 1);
    // After the release, count and outstanding allocations are both 0. With no MCFG region left,
    // even bus 0 is out of range for config reads.
    ReleaseResources();
    EXPECT_TRUE(Logged("ReleaseResources"));
    EXPECT_EQ(mcfg.count, 0u);
    EXPECT_EQ(sim::OutstandingAllocations(), 0);
    u32 value = 0;
    EXPECT_EQ(ReadPhysicalPCI(0, 0, 0, 0, &value), PELMIX_OUT_OF_RANGE);
}

TEST_F(CoreTest, RootTableEntriesAreScannedLikeTheTableLookup) {
    LoadMachine("intel-desktop");
    uint64_t entries[] = {sim::AcpiTableAddress("HPET"), sim::AcpiTableAddress("MCFG"), sim::AcpiTableAddress("FACP")};
    ASSERT_NE(entries[0], 0u);
    AcpiRootTable xsdt{};
    xsdt.entries = entries;
    xsdt.count = 3;
    // XSDT entries are 64-bit table addresses, scanned in the order given. The run logs "misc
    // 1108" first rather than the "misc 841" of GetPMTimerPort.
    getPortFromXsdt(&xsdt);
    EXPECT_EQ(ulPMTmrPort, 0x1808u);
    EXPECT_EQ(hpetTimer.base, 0xFED00000u);
    EXPECT_EQ(mcfg.count, 1u);
    EXPECT_EQ(CoreLines()[0], "misc 1108");

    // The RSDT holds 32-bit addresses; an entry where nothing is mapped is passed over.
    ResetMiscState();
    uint32_t rsdtEntries[] = {static_cast<uint32_t>(entries[2]), 0xDEAD0000u};  // the second is unmapped
    AcpiRootTable rsdt{};
    rsdt.entries = rsdtEntries;
    rsdt.count = 2;
    // ResetMiscState has cleared the earlier results, so the HPET base stays 0: this RSDT lists
    // only the FACP and an unmapped address, which is skipped.
    getPortFromRsdt(&rsdt);
    EXPECT_EQ(ulPMTmrPort, 0x1808u);
    EXPECT_EQ(hpetTimer.base, 0u);
}

}  // namespace
