// The three PM-table sensors: which entry each reads, their scales, names and kinds, and when
// the package may use them.
#include "amd/amd_zen_pm_sensors.h"
#include "amd/pm_table_info.h"
#include "amd_pm/pm_table_bytes.h"
#include "model/info_field_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A Vermeer table (0x380805: power at 0xAC, voltage at 0xBC, temperature at 0xCC, 16 slots).
constexpr uint32_t kPower = 0xAC, kVoltage = 0xBC, kTemperature = 0xCC;
// At 572 entries the table reaches well past the end of the temperature array (0xCC + 16 = 220),
// so every slot 0..15 of each array lies inside it.
constexpr uint32_t kVermeerEntries = 572;

// Builds an empty table for bus 0 index 0 and stores one reply in it; that first Store fixes the
// entry count, and the sensors share the table through the returned pointer.
std::shared_ptr<PmTableInfo> StoredTable(uint32_t version, std::vector<float> entries) {
    auto table = std::make_shared<PmTableInfo>(0, 0);
    table->Store(PmTableBytes(version, std::move(entries)).Buffer());
    return table;
}

TEST(AmdZenPmSensors, SlotThreeReadsTheThirdEntryOfEachArray) {
    // Slot 3 must read base + 3 of each array; kPower + 2 holds 99.0 so that reading the
    // neighbouring slot would show up as a wrong power value.
    auto table = StoredTable(0x380805, Entries(kVermeerEntries, {{kPower + 3, 6.25f},
                                                                 {kVoltage + 3, 1.1875f},
                                                                 {kTemperature + 3, 61.5f},
                                                                 {kPower + 2, 99.0f}}));
    // The first argument only numbers the name ("Core #2"), while the second picks the slot, so
    // the name and the entry read here come from different numbers.
    auto power = AmdZenPmPowerSensor::ForCore(2, 3, table);
    auto voltage = AmdZenPmVoltageSensor::ForCore(2, 3, table);
    auto temperature = AmdZenPmTempSensor::ForCore(2, 3, table);

    EXPECT_TRUE(power->IsUsable());
    EXPECT_TRUE(voltage->IsUsable());
    EXPECT_TRUE(temperature->IsUsable());
    // Watts and degrees come out in thousandths and volts in millionths: 6.25 gives 6250, 1.1875
    // gives 1187500 and 61.5 gives 61500.
    EXPECT_EQ(power->GetValue(), 6250);
    EXPECT_EQ(voltage->GetValue(), 1187500);
    EXPECT_EQ(temperature->GetValue(), 61500);

    EXPECT_EQ(power->GetName(), "Core #2 Power");
    EXPECT_EQ(voltage->GetName(), "Core #2 Voltage");
    EXPECT_EQ(temperature->GetName(), "Core #2 Temperature");
    EXPECT_EQ(power->GetKind(), 1);
    EXPECT_EQ(voltage->GetKind(), 0);
    EXPECT_EQ(temperature->GetKind(), 1);
    EXPECT_EQ(power->GetType(), &InfoFieldType::Power);
    EXPECT_EQ(voltage->GetType(), &InfoFieldType::Voltage);
    EXPECT_EQ(temperature->GetType(), &InfoFieldType::Temperature);
    // Even at 61.5 degrees, the temperature sensor reports no throttling, critical or warning
    // state.
    EXPECT_FALSE(temperature->IsThrottling());
    EXPECT_FALSE(temperature->IsCritical());
    EXPECT_FALSE(temperature->HasWarning());
}

TEST(AmdZenPmSensors, UpdateFollowsTheStoredTable) {
    auto table = StoredTable(0x380805, Entries(kVermeerEntries, {{kPower, 1.0f}}));
    auto power = AmdZenPmPowerSensor::ForCore(0, 0, table);
    ASSERT_TRUE(power->IsUsable());
    // The sensor holds the shared table, so a new reply stored into the same object reaches it
    // without creating the sensor again.
    table->Store(PmTableBytes(0x380805, Entries(kVermeerEntries, {{kPower, 2.5f}})).Buffer());
    // Update needs no kernel interface here; it takes the refreshed 2.5 and yields 2500.
    EXPECT_TRUE(power->Update(nullptr));
    EXPECT_EQ(power->GetValue(), 2500);
}

TEST(AmdZenPmSensors, ProductsAreTruncatedTowardZero) {
    // 0.0019 * 1000 = 1.9 truncates to 1, and -1.9999 * 1000 = -1999.9 truncates to -1999, not
    // -2000.
    auto table = StoredTable(0x380805, Entries(kVermeerEntries, {{kPower, 0.0019f}, {kTemperature, -1.9999f}}));
    auto power = AmdZenPmPowerSensor::ForCore(0, 0, table);
    auto temperature = AmdZenPmTempSensor::ForCore(0, 0, table);
    EXPECT_TRUE(power->IsUsable());
    EXPECT_EQ(power->GetValue(), 1);
    // The negative temperature is not usable, yet GetValue still reports its truncated product.
    EXPECT_FALSE(temperature->IsUsable());
    EXPECT_EQ(temperature->GetValue(), -1999);
}

// A table that must leave all three sensors unusable: what labels the trace, entries is the table
// length, and slot may be negative.
struct UnusableCase {
    const char* what;
    uint32_t version;
    uint32_t entries;
    int64_t slot;
    std::vector<std::pair<uint32_t, float>> values;
};

TEST(AmdZenPmSensors, UnusableEntries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A disabled slot 6 reads 0.0 while slot 5 holds values. Version 0x400002 has no layout. A
    // table of kPower + 3 entries ends just before slot 3's power entry. Slot -1 would land on
    // values placed at base - 1. NaN, infinity and 3.0e30 are not numbers a sensor can report;
    // 3.0e30 in thousandths lies far outside any 64-bit integer.
    const UnusableCase cases[] = {
        {"a disabled core's slot holds 0.0", 0x380805, kVermeerEntries, 6,
         {{kPower + 5, 3.0f}, {kVoltage + 5, 1.0f}, {kTemperature + 5, 50.0f}}},
        {"an unsupported version", 0x400002, kVermeerEntries, 0, {{0, 5.0f}, {1, 5.0f}, {2, 5.0f}}},
        {"a table that ends before the slot", 0x380805, kPower + 3, 3, {{kPower + 2, 3.0f}}},
        {"a negative slot", 0x380805, kVermeerEntries, -1,
         {{kPower - 1, 3.0f}, {kVoltage - 1, 1.0f}, {kTemperature - 1, 50.0f}}},
        {"entries that are no numbers", 0x380805, kVermeerEntries, 0,
         {{kPower, nan}, {kVoltage, infinity}, {kTemperature, 3.0e30f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = StoredTable(c.version, Entries(c.entries, c.values));
        EXPECT_FALSE(AmdZenPmPowerSensor::ForCore(0, c.slot, table)->IsUsable());
        EXPECT_FALSE(AmdZenPmVoltageSensor::ForCore(0, c.slot, table)->IsUsable());
        EXPECT_FALSE(AmdZenPmTempSensor::ForCore(0, c.slot, table)->IsUsable());
    }
}

TEST(AmdZenPmSensors, ATableThatEndsInsideTheArraysServesOnlyTheSlotsItHolds) {
    // The table holds kTemperature + 3 entries, so its last index is kTemperature + 2: slot 3 fits
    // the power and voltage arrays, but only slots 0..2 fit the temperature array.
    auto table = StoredTable(0x380805, Entries(kTemperature + 3, {{kPower + 3, 3.0f}, {kVoltage + 3, 1.0f},
                                                                  {kTemperature + 2, 50.0f}}));
    EXPECT_TRUE(AmdZenPmPowerSensor::ForCore(0, 3, table)->IsUsable());
    EXPECT_TRUE(AmdZenPmVoltageSensor::ForCore(0, 3, table)->IsUsable());
    EXPECT_TRUE(AmdZenPmTempSensor::ForCore(0, 2, table)->IsUsable());
    EXPECT_FALSE(AmdZenPmTempSensor::ForCore(0, 3, table)->IsUsable());
}

TEST(AmdZenPmSensors, AnEmptyTableHasNoUsableEntry) {
    // A reply of only the header with a zero size leaves the table with no entries.
    auto table = std::make_shared<PmTableInfo>(0, 0);
    table->Store(PmTableBytes(0x380805, {}).Buffer());
    // Built with its name, kind, offset and slot given directly rather than through ForCore, so
    // the offset is fixed here.
    auto power = std::make_shared<AmdZenPmPowerSensor>("Core #0 Power", 1, 0xAC, 0, table);
    EXPECT_FALSE(power->IsUsable());
    EXPECT_FALSE(power->Update(nullptr));
}

TEST(AmdZenPmSensors, ASensorKeepsTheOffsetOfItsCreationAcrossAVersionChange) {
    std::vector<std::pair<uint32_t, float>> values = {{0xA9 + 1, 4.0f}, {0xAC + 1, 7.0f}};
    // Under 0x380804 power starts at 0xA9, so slot 1 reads 0xAA (4.0); 0xAD holds 7.0, which is
    // what slot 1 reads under 0x380805's 0xAC.
    auto table = StoredTable(0x380804, Entries(kVermeerEntries, values));
    auto early = AmdZenPmPowerSensor::ForCore(1, 1, table);
    ASSERT_TRUE(early->IsUsable());
    EXPECT_EQ(early->GetValue(), 4000);

    table->Store(PmTableBytes(0x380805, Entries(kVermeerEntries, values)).Buffer());
    EXPECT_EQ(table->GetLayout().powerOffset, 0xACu);
    // After the version change the old sensor still reads 0xAA and gives 4000, not 7000, while a
    // sensor created now takes the new 0xAC.
    EXPECT_TRUE(early->Update(nullptr));
    EXPECT_EQ(early->GetOffset(), 0xA9);
    EXPECT_EQ(early->GetValue(), 4000);
    EXPECT_EQ(AmdZenPmPowerSensor::ForCore(1, 1, table)->GetOffset(), 0xAC);
}

}  // namespace
