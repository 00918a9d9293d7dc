// The MP floating pointer search (EBDA, F segment, last KiB of base memory) and the read of
// the MP configuration table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core_fixture.h"

namespace {

using coretest::CoreLines;
using coretest::CoreTest;
using coretest::LoadMachine;
using coretest::Logged;

std::string FoundLine(uint64_t physical) {
    char line[64];
    std::snprintf(line, sizeof(line), "Found '_MP_' at offset 0x%08llX", static_cast<unsigned long long>(physical));
    return line;
}

// A floating pointer "_MP_" written directly into memory at address, pointing nowhere.
std::string StrayPointer(uint64_t address) {
    char line[64];
    std::snprintf(line, sizeof(line), "bytes 0x%llX 5F4D505F\n", static_cast<unsigned long long>(address));
    return line;
}

const std::string kTable = "mp-cpu apic-id=0 flags=enabled,bsp\nmp-bus id=0 type=PCI\n";

TEST_F(CoreTest, FloatingPointerSearchOrder) {
    struct Case {
        const char* name;
        std::string machine;
        uint64_t found;  // 0: none
    } cases[] = {
        {"EBDA before the F segment",
         "bios ebda=0x9F000 ebda-kib=4\nmp-table fps=ebda\n" + kTable + StrayPointer(0xF0000), 0x9F010},
        {"F segment when the EBDA has none", "bios ebda=0x9F000 ebda-kib=4\nmp-table fps=0xF5B40\n" + kTable, 0xF5B40},
        {"EBDA of size 0 is not searched",
         "bios ebda=0x9F000 ebda-kib=0\nmp-table fps=ebda\n" + kTable + StrayPointer(0xFFFF0), 0xFFFF0},
        {"EBDA above 64 KiB is not searched", "bios ebda=0x80000 ebda-kib=65\nmp-table fps=ebda\n" + kTable, 0},
        {"last KiB of base memory last", "mp-table fps=0x9FC00\n" + kTable, 0x9FC00},
        {"only 16-byte boundaries count", StrayPointer(0xF0008) + StrayPointer(0x9FFF0), 0x9FFF0},
        {"nothing anywhere", "", 0},
    };
    for (const Case& c : cases) {
        LoadMachine("cpus 1\n" + c.machine);
        uint8_t fps[16] = {};
        u32 status = scanForFpsTable(fps);
        if (c.found == 0) {
            EXPECT_EQ(status, PELMIX_OUT_OF_RANGE) << c.name;
            EXPECT_TRUE(CoreLines().empty()) << c.name;
        } else {
            EXPECT_EQ(status, PELMIX_SUCCESS) << c.name;
            EXPECT_EQ(CoreLines(), std::vector<std::string>{FoundLine(c.found)}) << c.name;
            EXPECT_EQ(std::memcmp(fps, "_MP_", 4), 0) << c.name;
        }
        EXPECT_EQ(sim::OutstandingAllocations(), 0) << c.name;
    }
}

TEST_F(CoreTest, EbdaRunningPastOneMebibyteIsNotSearched) {
    LoadMachine("cpus 1\nbios ebda=0xFFC00 ebda-kib=2\n" + StrayPointer(0xFFC10));
    uint64_t readsBefore = sim::MemoryReadCount();
    uint8_t fps[16] = {};
    EXPECT_EQ(scanForFpsTable(fps), PELMIX_SUCCESS);
    // The BIOS data area, the EBDA size byte and the F segment: no read of the EBDA itself.
    EXPECT_EQ(sim::MemoryReadCount() - readsBefore, 3u);
    // The physical address as a number: a kernel's %p would print a hashed pointer.
    EXPECT_TRUE(Logged("Found '_MP_' at offset 0x000FFC10"));
}

TEST_F(CoreTest, UnreadableBiosDataAreaSkipsTheEbda) {
    LoadMachine("cpus 1\nbios ebda=0x9F000 ebda-kib=4\nmp-table fps=ebda\n" + kTable + StrayPointer(0xF0000));
    sim::FailPhysicalRead(0x400, 16);
    uint8_t fps[16] = {};
    EXPECT_EQ(scanForFpsTable(fps), PELMIX_SUCCESS);
    EXPECT_TRUE(Logged(FoundLine(0xF0000)));
}

TEST_F(CoreTest, FindMpWithoutMemoryForItsCopyFails) {
    LoadMachine("core2-duo");
    sim::InjectFault(sim::Fault::Kmalloc);
    uint8_t fps[16] = {};
    EXPECT_EQ(findMp(0xF0000, 0x10000, fps), PELMIX_OUT_OF_RANGE);
}

TEST_F(CoreTest, ImpsEntriesAnswerTheSizeNeededOrTheTable) {
    LoadMachine("core2-duo");
    // Header 44, two processors of 20, two buses, one I/O APIC, four I/O and two local
    // interrupt entries of 8 bytes.
    const u32 size = 44 + 2 * 20 + 9 * 8;
    u32 length = 0;
    EXPECT_EQ(ReadImpsEntries(nullptr, 0, &length), PELMIX_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, size);

    std::vector<uint8_t> buffer(size + 4, 0xA5);
    EXPECT_EQ(ReadImpsEntries(buffer.data(), size - 1, &length), PELMIX_BUFFER_TOO_SMALL);
    EXPECT_EQ(buffer[0], 0xA5);

    ASSERT_EQ(ReadImpsEntries(buffer.data(), size, &length), PELMIX_SUCCESS);
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::memcmp(buffer.data(), "PCMP", 4), 0);
    EXPECT_EQ(buffer[44], 0);       // first entry: processor
    EXPECT_EQ(buffer[44 + 3], 3);   // enabled bootstrap processor
    EXPECT_EQ(buffer[44 + 20 + 1], 1);  // second processor's APIC ID
    EXPECT_EQ(buffer[size], 0xA5);  // nothing past the table
    EXPECT_EQ(sim::OutstandingAllocations(), 0);
}

TEST_F(CoreTest, ImpsEntriesWithoutATableFail) {
    LoadMachine("intel-desktop");
    u32 length = 0x1234;
    EXPECT_EQ(ReadImpsEntries(nullptr, 0, &length), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(length, 0x1234u);
}

TEST_F(CoreTest, ImpsHeaderUnreadableReturnsTheReadStatus) {
    LoadMachine("cpus 1\nmp-table fps=0xF5B40 table=0xF5B50\n" + kTable);
    sim::FailPhysicalRead(0xF5B50, 44);
    u32 length = 0;
    u32 status = ReadImpsEntries(nullptr, 0, &length);
    EXPECT_NE(status, PELMIX_SUCCESS);
    EXPECT_NE(status, PELMIX_BUFFER_TOO_SMALL);
}

}  // namespace
