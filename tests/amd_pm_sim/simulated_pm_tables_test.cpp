// The SMU power-management tables of the simulated AMD machines through the real path: under
// "scripts/simrun <machine> --" every AmdReadPmTable goes over /dev/pelmix_drv to the driver
// core, the SMU library and the machine's SMUs, which write their tables into the machine's
// memory. The expectations come by hand from the smu lines of sim/machines/*.machine and the
// generations' table sizes.
#include "amd/amd_zen_pm_sensors.h"
#include "amd/pm_table_info.h"
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"
#include "support/simulated_machine_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

struct Range {
    double low, high;
};

struct TableExpectation {
    uint32_t bus;
    uint32_t index;
    uint32_t version;
    uint32_t entries;  // table size / 4
    float ppt;         // entry 0, the PPT limit
    float tjmax;       // entry 4, the thermal limit
};

struct MachineExpectation {
    const char* machine;
    std::vector<uint32_t> buses;  // root-complex buses of the SMUs
    std::vector<TableExpectation> tables;
    bool layoutKnown;
    uint32_t slots;                   // core slots of the layout
    std::vector<int64_t> enabled;     // slots that hold enabled cores; the others read 0.0
    Range watts, volts, degrees;      // of the enabled slots
};

std::vector<int64_t> Slots(std::initializer_list<std::pair<int64_t, int64_t>> runs) {
    std::vector<int64_t> slots;
    for (const auto& [first, last] : runs) {
        for (int64_t s = first; s <= last; ++s) slots.push_back(s);
    }
    return slots;
}

const MachineExpectation kMachines[] = {
    // Zen and Zen+ Threadripper SMUs publish no table; Carrizo has no SMU mailboxes at all.
    {"ryzen7-1800x", {0x00}, {}, false, 0, {}, {}, {}, {}},
    {"threadripper-1950x", {0x00, 0x40}, {}, false, 0, {}, {}, {}, {}},
    {"carrizo-laptop", {0x00}, {}, false, 0, {}, {}, {}, {}},
    // Matisse 0x240803: 2020 bytes, 16 slots.
    {"ryzen9-3950x", {0x00}, {{0x00, 0, 0x240803, 505, 142, 95}}, true, 16, Slots({{0, 15}}),
     {0.35, 8.8}, {0.95, 1.32}, {37, 76}},
    // Vermeer 0x380805: 2288 bytes; two cores fused off in each CCD (slots 6, 7, 10, 13).
    {"ryzen9-5900x", {0x00}, {{0x00, 0, 0x380805, 572, 142, 90}}, true, 16,
     Slots({{0, 5}, {8, 9}, {11, 12}, {14, 15}}), {0.3, 9.5}, {0.9, 1.35}, {38, 80}},
    // Raphael 0x540208: 2256 bytes.
    {"ryzen9-7950x", {0x00}, {{0x00, 0, 0x540208, 564, 230, 95}}, true, 16, Slots({{0, 15}}),
     {0.4, 12}, {0.9, 1.35}, {38, 92}},
    // Granite Ridge 0x620205: 2452 bytes.
    {"ryzen9-9950x", {0x00}, {{0x00, 0, 0x620205, 613, 200, 95}}, true, 16, Slots({{0, 15}}),
     {0.4, 11}, {0.9, 1.32}, {37, 90}},
    // Renoir 0x370005: 2248 bytes, 8 slots.
    {"renoir-laptop", {0x00}, {{0x00, 0, 0x370005, 562, 54, 105}}, true, 8, Slots({{0, 7}}),
     {0.15, 4.8}, {0.75, 1.25}, {42, 90}},
    // Cezanne 0x400002: 2344 bytes in a layout nobody knows.
    {"cezanne-unsupported-table", {0x00}, {{0x00, 0, 0x400002, 586, 54, 105}}, false, 8, Slots({{0, 7}}),
     {}, {}, {}},
    // Phoenix 0x4C0006: 2812 bytes.
    {"phoenix-laptop", {0x00}, {{0x00, 0, 0x4C0006, 703, 54, 100}}, true, 8, Slots({{0, 7}}),
     {0.2, 6}, {0.7, 1.3}, {40, 95}},
    // Raven Ridge 0x1E0004: two tables, 1544 and 164 bytes, 4 slots in the first.
    {"raven-ridge-apu", {0x00}, {{0x00, 0, 0x1E0004, 386, 88, 95}, {0x00, 1, 0x1E0004, 41, 88, 95}}, true, 4,
     Slots({{0, 3}}), {0.3, 11}, {0.8, 1.35}, {38, 82}},
    // Genoa 0x470304 on both sockets: 3496 bytes, 32 slots of which CCDs 0, 3, 8 and 11 hold
    // four cores each at slots 0-3, 8-11, 16-19 and 24-27.
    {"epyc-genoa-2s", {0x00, 0x80}, {{0x00, 0, 0x470304, 874, 200, 100}, {0x80, 0, 0x470304, 874, 200, 100}},
     true, 32, Slots({{0, 3}, {8, 11}, {16, 19}, {24, 27}}), {0.5, 7}, {0.8, 1.2}, {31, 80}},
    // Strix Point 0x5D0008: 3412 bytes, 12 slots; the A0 part has two compact cores fused off.
    {"strix-point-laptop", {0x00}, {{0x00, 0, 0x5D0008, 853, 54, 100}}, true, 12, Slots({{0, 11}}),
     {0.1, 5}, {0.65, 1.3}, {40, 96}},
    {"strix-point-a0-laptop", {0x00}, {{0x00, 0, 0x5D0008, 853, 54, 100}}, true, 12, Slots({{0, 9}}),
     {0.1, 5}, {0.65, 1.3}, {40, 96}},
};

// One table read as the Zen package reads it: AmdReadPmTable, Store, release the buffer.
std::shared_ptr<PmTableInfo> ReadTable(IKernelMode* kernel, uint32_t bus, uint32_t index) {
    PmTableBuffer buffer;
    const bool read = kernel->AmdReadPmTable(bus, index, &buffer);
    std::shared_ptr<PmTableInfo> table;
    if (read) {
        table = std::make_shared<PmTableInfo>(bus, index);
        table->Store(buffer);
    }
    delete[] buffer.data;
    return table;
}

class SimulatedPmTables : public testing::Test {
protected:
    void SetUp() override {
        expected = SimulatedMachineRow(std::span<const MachineExpectation>(kMachines));
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines";
        kernel = ardentis::ProcessKernelMode();
    }

    const MachineExpectation* expected = nullptr;
    IKernelMode* kernel = nullptr;
};

TEST_F(SimulatedPmTables, EverySmuPublishesItsTablesAndNoMore) {
    for (uint32_t bus : expected->buses) {
        uint32_t index = 0;
        for (const TableExpectation& t : expected->tables) {
            if (t.bus != bus) continue;
            SCOPED_TRACE(::testing::Message() << "bus " << bus << " table " << t.index);
            ASSERT_EQ(t.index, index);
            auto table = ReadTable(kernel, bus, index);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->GetVersion(), t.version);
            ASSERT_EQ(table->GetLength(), t.entries);
            EXPECT_EQ(table->GetData()[0], t.ppt);
            EXPECT_EQ(table->GetData()[4], t.tjmax);
            ++index;
        }
        EXPECT_EQ(ReadTable(kernel, bus, index), nullptr) << "bus " << bus << " table " << index;
    }
}

TEST_F(SimulatedPmTables, EnabledSlotsReadTheirCoresAndFusedOffSlotsAreUnusable) {
    for (const TableExpectation& t : expected->tables) {
        if (t.index != 0) continue;
        SCOPED_TRACE(::testing::Message() << "bus " << t.bus);
        auto table = ReadTable(kernel, t.bus, 0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetLayout().coreCount, expected->layoutKnown ? expected->slots : 0xFFFFFFFF);
        for (int64_t slot = 0; slot < expected->slots; ++slot) {
            SCOPED_TRACE(::testing::Message() << "slot " << slot);
            const int core = static_cast<int>(slot);
            auto power = AmdZenPmPowerSensor::ForCore(core, slot, table);
            auto voltage = AmdZenPmVoltageSensor::ForCore(core, slot, table);
            auto temperature = AmdZenPmTempSensor::ForCore(core, slot, table);
            const bool enabled = std::find(expected->enabled.begin(), expected->enabled.end(), slot) !=
                                 expected->enabled.end();
            if (!expected->layoutKnown || !enabled) {
                EXPECT_FALSE(power->IsUsable());
                EXPECT_FALSE(voltage->IsUsable());
                EXPECT_FALSE(temperature->IsUsable());
                continue;
            }
            ASSERT_TRUE(power->IsUsable());
            ASSERT_TRUE(voltage->IsUsable());
            ASSERT_TRUE(temperature->IsUsable());
            // Thousandths and millionths, truncated: one unit of slack below the low end.
            EXPECT_GE(power->GetValue(), expected->watts.low * 1000 - 1);
            EXPECT_LE(power->GetValue(), expected->watts.high * 1000);
            EXPECT_GE(voltage->GetValue(), expected->volts.low * 1000000 - 1);
            EXPECT_LE(voltage->GetValue(), expected->volts.high * 1000000);
            EXPECT_GE(temperature->GetValue(), expected->degrees.low * 1000 - 1);
            EXPECT_LE(temperature->GetValue(), expected->degrees.high * 1000);
        }
    }
}

TEST_F(SimulatedPmTables, ARefreshKeepsTheEntryCountAndTheLayout) {
    for (const TableExpectation& t : expected->tables) {
        SCOPED_TRACE(::testing::Message() << "bus " << t.bus << " table " << t.index);
        auto table = ReadTable(kernel, t.bus, t.index);
        ASSERT_NE(table, nullptr);
        PmTableBuffer buffer;
        ASSERT_TRUE(kernel->AmdReadPmTable(t.bus, t.index, &buffer));
        table->Store(buffer);
        delete[] buffer.data;
        EXPECT_EQ(table->GetLength(), t.entries);
        EXPECT_EQ(table->GetVersion(), t.version);
        EXPECT_EQ(table->ToString().rfind("AMD PM Table on Bus " + std::to_string(t.bus) + " Index " +
                                          std::to_string(t.index) + " Version 0x", 0),
                  0u);
    }
}

}  // namespace
