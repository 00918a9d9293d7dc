/*
 * Tests Imps, which takes the MP table from its kernel interface's ReadImps and splits the base
 * table into typed lists of processors, buses, I/O APICs and I/O and local interrupts. TableKernel
 * plays the driver: it hands out a fresh copy of a prepared table on each read and counts the
 * reads. MpTableBuilder composes the tables, and Cut shortens them so that the header claims the
 * shorter length. The cases cover parsing, indexing of enabled processors, unknown entry types,
 * short tables, an absent table or driver, and reloading.
 */
#include "diagnostics/imps.h"

#include "support/mp_table_builder.h"
#include "support/stub_kernel_mode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The driver end of ReadImps: the table in a new[] buffer of exactly its bytes, as the driver
// copies exactly the base length the table claims.
class TableKernel : public StubKernelMode {
public:
    explicit TableKernel(std::vector<uint8_t> table, bool present = true)
        : table_(std::move(table)), present_(present) {}

    // Each call allocates a buffer of exactly the table's bytes, so any read past the claimed
    // length leaves the allocation. It returns null when the kernel was built with present false.
    uint8_t* ReadImps() override {
        // Every call is counted, including calls that find no table, so a test can tell how many
        // times Imps asked.
        ++reads;
        if (!present_) {
            return nullptr;
        }
        auto* buffer = new uint8_t[table_.size()];
        std::memcpy(buffer, table_.data(), table_.size());
        return buffer;
    }

    int reads = 0;

private:
    std::vector<uint8_t> table_;
    bool present_;
};

// A dual-processor board as the firmware of the late 1990s describes it.
MpTableBuilder DualPentiumBoard() {
    MpTableBuilder board;
    board.Processor(0, ImpsProcessor::kCpuFlagEnabled | ImpsProcessor::kCpuFlagBootstrap)
        .Processor(1, ImpsProcessor::kCpuFlagEnabled)
        .Bus(0, "PCI   ")
        .Bus(1, "ISA   ")
        .IoApic(2, 0xFEC00000)
        .IoInterrupt(1, 1, 1)
        .IoInterrupt(0, 0x2C, 19)
        .LocalInterrupt(3, 0)
        .LocalInterrupt(1, 1);
    return board;
}

// The first length bytes of table, whose base length then says length: what the driver hands
// over for a table whose header claims fewer bytes than its entries need.
std::vector<uint8_t> Cut(std::vector<uint8_t> table, size_t length) {
    table.resize(length);
    // The base length is a little-endian 16-bit field at bytes 4 and 5. For example, length 76
    // stores 76 and 0. When length is 5, byte 5 has been cut off, so only the low byte is written.
    table[4] = static_cast<uint8_t>(length);
    if (length > 5) {
        table[5] = static_cast<uint8_t>(length >> 8);
    }
    return table;
}

TEST(Imps, SplitsTheBaseTableIntoTypedListsWithTheirBytesUnchanged) {
    TableKernel kernel(DualPentiumBoard().Build());
    Imps imps(&kernel);

    EXPECT_EQ(std::string(imps.GetHeader().signature, 4), "PCMP");
    // 44 header bytes, plus 2 processor entries of 20 bytes, plus 7 entries of 8 bytes (2 buses, 1
    // I/O APIC, 2 I/O and 2 local interrupts), gives 140.
    EXPECT_EQ(imps.GetHeader().baseTableLength, 44 + 2 * 20 + 7 * 8);
    EXPECT_EQ(imps.GetProcessors().GetCount(), 2);
    EXPECT_EQ(imps.GetBuses().GetCount(), 2);
    EXPECT_EQ(imps.GetIoApics().GetCount(), 1);
    EXPECT_EQ(imps.GetIoInterrupts().GetCount(), 2);
    EXPECT_EQ(imps.GetLocalInterrupts().GetCount(), 2);

    EXPECT_EQ(std::string(imps.GetBuses().GetAt(1)->busType, 6), "ISA   ");
    EXPECT_EQ(imps.GetIoApics().GetAt(0)->address, 0xFEC00000u);
    EXPECT_EQ(imps.GetIoInterrupts().GetAt(1)->sourceBusIrq, 0x2C);
    EXPECT_EQ(imps.GetIoInterrupts().GetAt(1)->destinationIoApicIntin, 19);
    EXPECT_EQ(imps.GetLocalInterrupts().GetAt(1)->destinationLocalApicLintin, 1);
    const ImpsProcessor* second = imps.GetProcessors().GetAt(1);
    EXPECT_EQ(second->localApicId, 1);
    EXPECT_EQ(second->cpuSignature, 0x686u);
    EXPECT_EQ(second->featureFlags, 0x0383F9FFu);
}

TEST(Imps, GetProcessorCountsEnabledEntriesOnly) {
    TableKernel kernel(MpTableBuilder()
                           .Processor(0, ImpsProcessor::kCpuFlagEnabled | ImpsProcessor::kCpuFlagBootstrap)
                           .Processor(1, 0)
                           .Processor(2, ImpsProcessor::kCpuFlagEnabled)
                           .Build());
    Imps imps(&kernel);
    ImpsProcessor entry{};

    // The index counts enabled entries only. Index 1 passes over the disabled APIC 1 and returns
    // APIC 2. Indexes 2 and -1 fall outside the two enabled entries.
    ASSERT_TRUE(imps.GetProcessor(0, &entry));
    EXPECT_EQ(entry.localApicId, 0);
    ASSERT_TRUE(imps.GetProcessor(1, &entry));
    EXPECT_EQ(entry.localApicId, 2);
    EXPECT_FALSE(imps.GetProcessor(2, &entry));
    EXPECT_FALSE(imps.GetProcessor(-1, &entry));
}

TEST(Imps, AnUnknownEntryTypeIsSkippedAsEightBytes) {
    // Type 0x80 matches no known entry. The reader must step 8 bytes over it, or the bus after it
    // would not be found with busId 3.
    const uint8_t vendorEntry[8] = {0x80, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11};
    TableKernel kernel(MpTableBuilder()
                           .Processor(0, ImpsProcessor::kCpuFlagEnabled)
                           .Raw(vendorEntry, sizeof(vendorEntry))
                           .Bus(3, "PCI   ")
                           .Build());
    Imps imps(&kernel);

    EXPECT_EQ(imps.GetProcessors().GetCount(), 1);
    ASSERT_EQ(imps.GetBuses().GetCount(), 1);
    EXPECT_EQ(imps.GetBuses().GetAt(0)->busId, 3);
}

// Tables whose base length ends early: the reader keeps to that length, never reading a byte
// past it (the sanitizer build checks that) and never storing a cut-off entry.
struct ShortTable {
    const char* behaviour;
    size_t length;
    bool headerRead;
    int processors;
    int buses;
};

class ImpsShortTable : public testing::TestWithParam<ShortTable> {};

TEST_P(ImpsShortTable, KeepsToTheBaseLength) {
    const ShortTable& row = GetParam();
    TableKernel kernel(Cut(DualPentiumBoard().Build(), row.length));
    Imps imps(&kernel);

    // The header counts as read only when the whole 44 bytes fit. Otherwise baseTableLength stays
    // 0.
    EXPECT_EQ(imps.GetHeader().baseTableLength != 0, row.headerRead);
    EXPECT_EQ(imps.GetProcessors().GetCount(), row.processors);
    EXPECT_EQ(imps.GetBuses().GetCount(), row.buses);
    EXPECT_EQ(imps.GetIoApics().GetCount(), 0);
}

// Worked rows: 44+20+12 = 76 holds one processor and 12 bytes of the second, so only one is
// stored. 44+40+4 holds half a bus entry, so no bus is stored. Lengths 30, 6 and 5 do not reach
// the 44-byte header.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ImpsShortTable,
    testing::Values(ShortTable{"header only", 44, true, 0, 0},
                    ShortTable{"processor entry cut in half", 44 + 10, true, 0, 0},
                    ShortTable{"one processor, second cut", 44 + 20 + 12, true, 1, 0},
                    ShortTable{"two processors, bus cut", 44 + 40 + 4, true, 2, 0},
                    ShortTable{"two processors and one bus", 44 + 40 + 8, true, 2, 1},
                    ShortTable{"shorter than the header", 30, false, 0, 0},
                    ShortTable{"six bytes", 6, false, 0, 0},
                    ShortTable{"five bytes, length high byte outside", 5, false, 0, 0}),
    [](const testing::TestParamInfo<ShortTable>& info) {
        std::string name = info.param.behaviour;
        for (char& c : name) {
            // Parameter names may hold only letters, digits and underscores, so every other
            // character becomes '_'.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(Imps, NoTableLeavesEverythingEmpty) {
    // Two ways to have no table: a driver that returns null, and no driver at all.
    TableKernel absent({}, false);
    Imps imps(&absent);
    ImpsProcessor entry{};
    EXPECT_FALSE(imps.GetProcessor(0, &entry));
    EXPECT_EQ(imps.GetHeader().baseTableLength, 0);

    Imps withoutDriver(nullptr);
    EXPECT_FALSE(withoutDriver.GetProcessor(0, &entry));
}

TEST(Imps, LoadingAgainReplacesTheEntries) {
    TableKernel kernel(DualPentiumBoard().Build());
    Imps imps(&kernel);
    // Load reads a second time. The counts staying at 2 show that the lists are replaced, not
    // appended to.
    imps.Load();
    EXPECT_EQ(kernel.reads, 2);
    EXPECT_EQ(imps.GetProcessors().GetCount(), 2);
    EXPECT_EQ(imps.GetLocalInterrupts().GetCount(), 2);
}

}  // namespace
