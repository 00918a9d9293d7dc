// PCI configuration access through the MCFG regions and SMN access through an index/data
// register pair.
#include <gtest/gtest.h>

#include <vector>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;
using coretest::Logged;

// Matches the MCFG base in kPciMachine; the failure tests build ECAM addresses from it.
constexpr uint64_t kEcamBase = 0xE0000000;
// A sentinel that shows which slots a call left unwritten.
constexpr u32 kUntouched = 0xA5A5A5A5u;

// Two functions behind an ECAM window of buses 0 to 0x3F: an extended one and a
// conventional one (256 bytes), plus an SMN index/data pair at 0x60/0x64 on 00:00.0.
const char* kPciMachine =
    "cpus 1\n"
    "acpi MCFG 0xE0000000/0/0-0x3F\n"
    "pci 00:00.0 1022:1480 class=060000 extended\n"
    "pci-dword 00:00.0 0x100 0x11223344 0x55667788\n"
    "pci-smn 00:00.0 index=0x60 data=0x64\n"
    "smn 0x59800 0xAAAA0000 0xBBBB1111 0xCCCC2222\n"
    "pci 00:1F.3 8086:A3A3 class=0C0500\n"
    "pci-dword 00:1F.3 0x20 0xEFA1\n";

class PciTest : public CoreTest {
protected:
    void SetUp() override {
        LoadMachine(kPciMachine);
        GetPMTimerPort();
    }
};

// Offsets are rounded down to a dword: 0x103 reads the dword at 0x100 and 0x106 the one at 0x104.
// Offset 0x100 on the conventional 00:1F.3 and the absent device 5 both read all ones with a
// success status.
TEST_F(PciTest, ReadsTheDwordHoldingTheOffset) {
    struct Case {
        u32 device, function, offset, expected;
    } cases[] = {
        {0, 0, 0x000, 0x14801022}, {0, 0, 0x100, 0x11223344}, {0, 0, 0x103, 0x11223344},
        {0, 0, 0x106, 0x55667788}, {0x1F, 3, 0x20, 0xEFA1},   {0x1F, 3, 0x100, 0xFFFFFFFF},
        {5, 0, 0x000, 0xFFFFFFFF},  // nothing there: the bus answers all ones
    };
    for (const Case& c : cases) {
        u32 value = 0;
        EXPECT_EQ(ReadPhysicalPCI(0, c.device, c.function, c.offset, &value), PELMIX_SUCCESS);
        EXPECT_EQ(value, c.expected) << std::hex << c.device << ":" << c.function << " +" << c.offset;
    }
}

// The limits are bus 255, device 31, function 7, offset below 4096, and a bus inside an MCFG range
// (0 to 0x3F here); a refused read leaves the value untouched.
TEST_F(PciTest, AddressesOutsideTheRangesAreRefused) {
    struct Case {
        const char* name;
        u32 bus, device, function, offset;
    } cases[] = {
        {"bus above 255", 256, 0, 0, 0}, {"device above 31", 0, 32, 0, 0}, {"function above 7", 0, 0, 8, 0},
        {"offset 4096", 0, 0, 0, 4096},  {"bus outside MCFG", 0x40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        u32 value = kUntouched;
        EXPECT_EQ(ReadPhysicalPCI(c.bus, c.device, c.function, c.offset, &value), PELMIX_OUT_OF_RANGE) << c.name;
        EXPECT_EQ(WritePhysicalPCI(c.bus, c.device, c.function, c.offset, 0), PELMIX_OUT_OF_RANGE) << c.name;
        EXPECT_EQ(value, kUntouched) << c.name;
    }
    std::vector<u32> buffer(1024, kUntouched);
    EXPECT_EQ(ReadPhysicalPCIDeviceRegisters(0x40, 0, 0, buffer.data()), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(ReadPhysicalPCIDeviceRegisters(0, 32, 0, buffer.data()), PELMIX_OUT_OF_RANGE);
}

// A write at 0x42 lands in the dword at 0x40, rounded down the same way as a read.
TEST_F(PciTest, WritesReachTheConfigurationSpace) {
    EXPECT_EQ(WritePhysicalPCI(0, 0x1F, 3, 0x42, 0x12345678), PELMIX_SUCCESS);
    u32 value = 0;
    ASSERT_EQ(ReadPhysicalPCI(0, 0x1F, 3, 0x40, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
}

// 65 reads means dwords 0 to 63 plus dword 64 at offset 0x100; its all-ones answer ends the dump,
// and dwords 65 to 1023 stay untouched.
TEST_F(PciTest, ConventionalDeviceStopsAfterDword64) {
    std::vector<u32> buffer(1024, kUntouched);
    uint64_t readsBefore = sim::MemoryReadCount();
    ASSERT_EQ(ReadPhysicalPCIDeviceRegisters(0, 0x1F, 3, buffer.data()), PELMIX_SUCCESS);
    EXPECT_EQ(sim::MemoryReadCount() - readsBefore, 65u);
    EXPECT_EQ(buffer[0], 0xA3A38086u);
    EXPECT_EQ(buffer[8], 0xEFA1u);
    EXPECT_EQ(buffer[64], 0xFFFFFFFFu);
    for (size_t i = 65; i < buffer.size(); i++) ASSERT_EQ(buffer[i], kUntouched) << i;
}

// The extended function gets all 1024 dwords read; dword 64 holds its described 0x11223344 and the
// undescribed last dword reads 0.
TEST_F(PciTest, ExtendedDeviceReadsAll1024Dwords) {
    std::vector<u32> buffer(1024, kUntouched);
    uint64_t readsBefore = sim::MemoryReadCount();
    ASSERT_EQ(ReadPhysicalPCIDeviceRegisters(0, 0, 0, buffer.data()), PELMIX_SUCCESS);
    EXPECT_EQ(sim::MemoryReadCount() - readsBefore, 1024u);
    EXPECT_EQ(buffer[64], 0x11223344u);
    EXPECT_EQ(buffer[1023], 0u);
}

// ECAM puts device 0x1F at bit 15 and function 3 at bit 12, and offset 0x10 is dword 4. Dwords 0
// to 3 are filled, dword 4 and later stay untouched, and dword 64 was zeroed before the loop.
TEST_F(PciTest, FailedDwordEndsTheDeviceRead) {
    std::vector<u32> buffer(1024, kUntouched);
    uint64_t failing = kEcamBase + (0x1Full << 15) + (3ull << 12) + 0x10;
    sim::FailPhysicalRead(failing, 4);
    EXPECT_NE(ReadPhysicalPCIDeviceRegisters(0, 0x1F, 3, buffer.data()), PELMIX_SUCCESS);
    EXPECT_EQ(buffer[2], 0x0C050000u);  // class code, read before the failure
    EXPECT_EQ(buffer[3], 0u);
    EXPECT_EQ(buffer[4], kUntouched);
    EXPECT_EQ(buffer[5], kUntouched);
    EXPECT_EQ(buffer[64], 0u);  // zeroed before reading
}

// Both MCFG entries cover bus 0; segment 1's window is made to fail, so bus 0 succeeding shows the
// first entry was used. Bus 0x80 lies only in segment 1, so its read fails.
TEST_F(CoreTest, FirstMcfgEntryHoldingTheBusWinsWhateverItsSegment) {
    LoadMachine(
        "cpus 1\n"
        "acpi MCFG 0xE0000000/0/0-0x7F 0xF0000000/1/0-0xFF\n"
        "pci 00:00.0 8086:9B43\n"
        "pci 80:00.0 8086:1234\n");
    GetPMTimerPort();
    sim::FailPhysicalRead(0xF0000000ull, 0x10000000ull);  // segment 1's window must stay unused
    u32 value = 0;
    ASSERT_EQ(ReadPhysicalPCI(0, 0, 0, 0, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x9B438086u);
    EXPECT_NE(ReadPhysicalPCI(0x80, 0, 0, 0, &value), PELMIX_SUCCESS);  // only segment 1 holds bus 0x80
}

// Without MCFG a single read is refused, while the dump reports success without touching memory,
// zeroing dword 64 and leaving dword 0 as it was.
TEST_F(CoreTest, WithoutMcfgConfigAccessFailsButTheDeviceReadSucceedsEmpty) {
    LoadMachine("core2-duo");
    GetPMTimerPort();
    u32 value = 0;
    EXPECT_EQ(ReadPhysicalPCI(0, 0, 0, 0, &value), PELMIX_OUT_OF_RANGE);
    std::vector<u32> buffer(1024, kUntouched);
    uint64_t readsBefore = sim::MemoryReadCount();
    EXPECT_EQ(ReadPhysicalPCIDeviceRegisters(0, 0, 0, buffer.data()), PELMIX_SUCCESS);
    EXPECT_EQ(sim::MemoryReadCount(), readsBefore);
    EXPECT_EQ(buffer[64], 0u);
    EXPECT_EQ(buffer[0], kUntouched);
}

// The arguments are bus, device, function, index offset 0x60, data offset 0x64 and the SMN
// address; 0x59804 is the second dword described at 0x59800. A bus outside MCFG is refused.
TEST_F(PciTest, SmnReadsAndWritesGoThroughTheIndexPair) {
    u32 value = 0;
    ASSERT_EQ(AmdReadSmn(0, 0, 0, 0x60, 0x64, 0x59804, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0xBBBB1111u);
    ASSERT_EQ(AmdWriteSmn(0, 0, 0, 0x60, 0x64, 0x59900, 0x600D), PELMIX_SUCCESS);
    ASSERT_EQ(AmdReadSmn(0, 0, 0, 0x60, 0x64, 0x59900, &value), PELMIX_SUCCESS);
    EXPECT_EQ(value, 0x600Du);
    EXPECT_EQ(AmdReadSmn(0x40, 0, 0, 0x60, 0x64, 0x59900, &value), PELMIX_OUT_OF_RANGE);
}

// 12 bytes are three dwords from 0x59800, so the fourth slot stays untouched.
TEST_F(PciTest, SmnRangeReadsConsecutiveDwords) {
    u32 buffer[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    ASSERT_EQ(AmdReadSmnRange(0, 0, 0, 12, 0x60, 0x64, 0x59800, buffer), PELMIX_SUCCESS);
    EXPECT_EQ(buffer[0], 0xAAAA0000u);
    EXPECT_EQ(buffer[1], 0xBBBB1111u);
    EXPECT_EQ(buffer[2], 0xCCCC2222u);
    EXPECT_EQ(buffer[3], kUntouched);
}

// The third argument lets the first data read pass and fails the second, so dword 0 is filled. The
// range returns the failing read's own status, shown by repeating that read, and logs the SMN
// address of the dword that failed.
TEST_F(PciTest, SmnRangeStopsAtTheFirstFailedDword) {
    u32 buffer[3] = {kUntouched, kUntouched, kUntouched};
    sim::FailPhysicalRead(kEcamBase + 0x64, 4, 1);  // the data register fails on its second read
    u32 status = AmdReadSmnRange(0, 0, 0, 12, 0x60, 0x64, 0x59800, buffer);
    u32 dword = 0;
    u32 readStatus = static_cast<u32>(ReadMemorySpace(kEcamBase + 0x64, &dword, 4));  // still failing
    EXPECT_NE(status, PELMIX_SUCCESS);
    EXPECT_EQ(status, readStatus);
    EXPECT_EQ(buffer[0], 0xAAAA0000u);
    EXPECT_EQ(buffer[2], kUntouched);
    EXPECT_TRUE(Logged("Failed to read register 0x00059804"));
}

// 6 bytes take a whole dword, then two bytes of the next; 0xBBBB1111 stored little-endian puts
// 0x11 in bytes 4 and 5, and bytes 6 and 7 stay untouched.
TEST_F(PciTest, SmnRangeOfAPartialDwordStaysInsideTheBuffer) {
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    ASSERT_EQ(AmdReadSmnRange(0, 0, 0, 6, 0x60, 0x64, 0x59800, buffer), PELMIX_SUCCESS);
    EXPECT_EQ(buffer[4], 0x11);
    EXPECT_EQ(buffer[5], 0x11);
    EXPECT_EQ(buffer[6], 0xEE);
    EXPECT_EQ(buffer[7], 0xEE);
}

}  // namespace
