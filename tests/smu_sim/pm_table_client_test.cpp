// Request 0x1E on the simulated Zen machines, as a client of the request interface sees it:
// records built byte by byte with the real request codes, handed to the driver core's dispatch
// after the module has loaded on the machine. The expectations are worked out by hand from
// the machine descriptions and the PM table sizes and layouts of each table version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim.h"

extern "C" {
#include "driver/cpu-vendor.h"
#include "driver/ioctl_handler.h"
#include "driver/Misc.h"
#include "driver/pelmix_core.h"
}

namespace {

// Full request codes as a client sends them; the low byte of each is the request number, 0x04 or
// 0x1E.
constexpr uint32_t kReadPci = 0xC0104B04;
constexpr uint32_t kReadPmTable = 0x80084B1E;
constexpr uint32_t kSuccess = 0;
// Statuses are compared as the raw numbers a client receives.
constexpr uint32_t kNotSupported = 0xC00000BB;
constexpr uint32_t kOutOfRange = 0xC000028C;
constexpr uint32_t kHeaderBytes = 8;
// A powerEntry of this value means the version's layout is unknown, so only whole records are
// compared.
constexpr uint32_t kNoLayout = 0xFFFFFFFF;

// One simulated machine, together with what its load log and its table reads must show.
struct ZenMachine {
    const char* name;
    std::vector<uint32_t> buses;  // the nodes' root-complex buses
    const char* codenameLine;
    uint32_t version;             // 0: the generation has no PM table
    uint32_t size;                // bytes of table 1 for that version
    uint32_t size2;               // bytes of table 2 (Raven Ridge only)
    uint32_t powerEntry;          // first per-core power entry of the version's layout
    // Three runs of this many entries, starting at powerEntry, are compared between two reads.
    uint32_t coreSlots;
};

const ZenMachine kMachines[] = {
    {"ryzen7-1800x", {0x00}, "InitializeAmdSmuMailbox - codename = 3 - Summit Ridge", 0, 0, 0, 0, 0},
    {"threadripper-1950x", {0x00, 0x40}, "InitializeAmdSmuMailbox - codename = 2 - Whitehaven", 0, 0, 0, 0, 0},
    {"ryzen9-3950x", {0x00}, "InitializeAmdSmuMailbox - codename = 12 - Matisse", 0x240803, 2020, 0, 0x93, 16},
    {"ryzen9-5900x", {0x00}, "InitializeAmdSmuMailbox - codename = 23 - Vermeer", 0x380805, 2288, 0, 0xAC, 16},
    {"ryzen9-7950x", {0x00}, "InitializeAmdSmuMailbox - codename = 29 - Raphael", 0x540208, 2256, 0, 0x12A, 16},
    {"ryzen9-9950x", {0x00}, "InitializeAmdSmuMailbox - codename = 37 - Granite Ridge", 0x620205, 2452, 0, 0x12D, 16},
    {"renoir-laptop", {0x00}, "InitializeAmdSmuMailbox - codename = 13 - Renoir", 0x370005, 2248, 0, 0xC7, 8},
    {"phoenix-laptop", {0x00}, "InitializeAmdSmuMailbox - codename = 30 - Phoenix", 0x4C0006, 2812, 0, 0x200, 8},
    {"raven-ridge-apu", {0x00}, "InitializeAmdSmuMailbox - codename = 8 - Raven Ridge", 0x1E0004, 1544, 164, 0x64, 4},
    {"cezanne-unsupported-table", {0x00}, "InitializeAmdSmuMailbox - codename = 24 - Cezanne", 0x400002, 2344, 0,
     kNoLayout, 0},
    {"epyc-genoa-2s", {0x00, 0x80}, "InitializeAmdSmuMailbox - codename = 26 - Genoa", 0x470304, 3496, 0, 0x135, 32},
    {"strix-point-laptop", {0x00}, "InitializeAmdSmuMailbox - codename = 36 - Strix Point", 0x5D0008, 3412, 0, 0x276,
     12},
    {"strix-point-a0-laptop", {0x00}, "InitializeAmdSmuMailbox - codename = 36 - Strix Point", 0x5D0008, 3412, 0,
     0x276, 12},
};

// Fields are copied in host byte order, then the rest is filled with 0xEE up to size. The record
// is never shorter than its fields, e.g. four fields with size 16 give 16 bytes.
std::vector<uint8_t> Record(std::initializer_list<uint32_t> fields, size_t size) {
    std::vector<uint8_t> record(std::max(size, fields.size() * 4), 0xEE);
    size_t at = 0;
    for (uint32_t field : fields) {
        std::memcpy(record.data() + at, &field, 4);
        at += 4;
    }
    return record;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Entry n is the float at byte 8 + 4n, so entry 0x93 sits at byte 596.
float EntryAt(const std::vector<uint8_t>& reply, uint32_t entry) {
    float value;
    std::memcpy(&value, reply.data() + kHeaderBytes + 4 * entry, 4);
    return value;
}

struct Answer {
    uint32_t status;
    std::vector<uint8_t> record;
};

// The record's own size field equals its buffer size, so the driver may fill all of it.
Answer ReadTable(uint32_t bus, uint32_t index, uint32_t size) {
    Answer answer{0, Record({bus, index, size}, size)};
    answer.status = pelmix_dispatch(kReadPmTable, answer.record.data());
    return answer;
}

// The root-complex buses the nodes name, through request 0x04 at 0x84 of 00:18.0, 00:19.0 ...
std::vector<uint32_t> NodeBuses() {
    std::vector<uint32_t> buses;
    // Devices 0x18 to 0x1F are tried; a failed read or an all-ones dword means no node there, and
    // that device is skipped.
    for (uint32_t device = 0x18; device < 0x20; device++) {
        // Fields are bus 0, the device, function 0 and offset 0x84; the first dword of the reply
        // is the bus.
        auto record = Record({0, device, 0, 0x84}, 16);
        if (pelmix_dispatch(kReadPci, record.data()) == kSuccess && U32At(record, 0) != 0xFFFFFFFF)
            buses.push_back(U32At(record, 0));
    }
    return buses;
}

bool Logged(const std::string& text) {
    const auto lines = sim::LogLines();
    // Core lines carry the "pelmix: " prefix, so the exact match adds it.
    return std::find(lines.begin(), lines.end(), "pelmix: " + text) != lines.end();
}

bool LoggedStartingWith(const std::string& text) {
    const auto lines = sim::LogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind("pelmix: " + text, 0) == 0; });
}

// Up to three values are formatted into 160 bytes; unused values default to 0.
std::string Format(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

class PmTableClient : public ::testing::TestWithParam<ZenMachine> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim::LoadMachine(GetParam().name, &error)) << error;
        // State from the previous machine's load is reset before init_blob.
        ResetCpuVendorState();
        ResetMiscState();
        // The clock moves only when the test advances it, so the two table reads differ by exactly
        // the advance.
        sim::UseManualClock(1000);
        // Clearing the log leaves only this load's lines for Logged to find.
        sim::ClearLog();
        init_blob();
    }
    void TearDown() override {
        deinit_blob();
        sim::UseRealClock();
    }
};

TEST_P(PmTableClient, EveryNodeAnswersItsTableAndRefusesWhatIsNotThere) {
    const ZenMachine& m = GetParam();
    ASSERT_EQ(NodeBuses(), m.buses);
    EXPECT_TRUE(Logged(m.codenameLine));
    EXPECT_TRUE(LoggedStartingWith("InitializeAmdSmuMailboxes - nodesPerPackage = "));
    if (m.version != 0) {
        EXPECT_TRUE(Logged(Format("smuGetPmTableSize - tableVersion = 0x%06X, table1.size = %d, table2.size = %d",
                                  m.version, m.size, m.size2)));
        EXPECT_TRUE(Logged(Format("mapPmTables - table1.size - %d", m.size)));
        EXPECT_TRUE(LoggedStartingWith("mapPmTables - table1.logicalAddress - 0x"));
    }

    for (uint32_t bus : m.buses) {
        SCOPED_TRACE(testing::Message() << "bus " << std::hex << bus);
        Answer header = ReadTable(bus, 0, kHeaderBytes);
        // A generation without a PM table refuses even the header-only read.
        if (m.version == 0) {
            EXPECT_EQ(header.status, kNotSupported) << "no PM table on this generation";
            continue;
        }
        ASSERT_EQ(header.status, kSuccess);
        EXPECT_EQ(U32At(header.record, 0), m.size);
        EXPECT_EQ(U32At(header.record, 4), m.version);

        Answer first = ReadTable(bus, 0, kHeaderBytes + m.size);
        // A second passes between the two full reads, so the simulated readings must move.
        sim::AdvanceClock(1000000000);
        Answer second = ReadTable(bus, 0, kHeaderBytes + m.size);
        ASSERT_EQ(first.status, kSuccess);
        ASSERT_EQ(second.status, kSuccess);
        EXPECT_EQ(U32At(second.record, 0), m.size);
        EXPECT_EQ(U32At(second.record, 4), m.version);
        if (m.powerEntry != kNoLayout) {
            int moved = 0;
            // Each entry that differs between the two reads counts once, and at least one must
            // move.
            for (uint32_t slot = 0; slot < 3 * m.coreSlots; slot++)
                moved += EntryAt(first.record, m.powerEntry + slot) != EntryAt(second.record, m.powerEntry + slot);
            EXPECT_GT(moved, 0) << "per-core power, voltage and temperature a second apart";
            EXPECT_GT(EntryAt(second.record, m.powerEntry), 0.0f) << "core 0's power";
        } else {
            // Without a known layout, any change anywhere in the record is enough.
            EXPECT_NE(first.record, second.record);
        }

        Answer short1 = ReadTable(bus, 0, kHeaderBytes + m.size - 1);
        EXPECT_EQ(short1.status, kSuccess) << "a short buffer gets the header";
        EXPECT_EQ(U32At(short1.record, 0), m.size);
        EXPECT_EQ(U32At(short1.record, 4), m.version);
        // Bytes 8 to 11 still hold the sent size field, so the check of untouched filler starts at
        // byte 12.
        EXPECT_TRUE(std::all_of(short1.record.begin() + 12, short1.record.end(), [](uint8_t b) { return b == 0xEE; }))
            << "and nothing of the table";

        // Table 2 is read with room for 0x1000 bytes; only a machine with a second table answers
        // it.
        Answer second2 = ReadTable(bus, 1, kHeaderBytes + 0x1000);
        if (m.size2 != 0) {
            EXPECT_EQ(second2.status, kSuccess);
            EXPECT_EQ(U32At(second2.record, 0), m.size2);
        } else {
            EXPECT_EQ(second2.status, kNotSupported);
        }
        EXPECT_EQ(ReadTable(bus, 2, kHeaderBytes + m.size).status, kOutOfRange);
    }
    // Buses with no node are refused: 0x10, 0xFF, and one past the last node, e.g. 0x81 on
    // epyc-genoa-2s.
    for (uint32_t stranger : {0x10u, 0xFFu, m.buses.back() + 1})
        EXPECT_EQ(ReadTable(stranger, 0, kHeaderBytes + 0x1000).status, kOutOfRange) << stranger;
}

INSTANTIATE_TEST_SUITE_P(ZenMachines, PmTableClient, ::testing::ValuesIn(kMachines),
                         [](const testing::TestParamInfo<ZenMachine>& info) {
                             std::string name = info.param.name;
                             // Hyphens are replaced because test names may only hold letters,
                             // digits and underscores.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
