// The K8 and K10 northbridge temperature sensors on a fake northbridge: what they write to
// select a core and a sensor, how they decode, and which readings they refuse.
#include "amd/amd_k10_temp_sensor.h"
#include "amd/amd_k8_temp_sensor.h"
#include "amd_providers/fake_northbridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

// Device 18h is where Function3 points the sensors; the K10 test moves to 19h for its sensor index
// 1.
constexpr uint32_t kDevice = 0x18;
// The fake's onRead decodes bit 2 of F3xE4 as core 0 when set and core 1 when clear, and bit 6 as
// sensor 1 when set.
constexpr uint32_t kCoreSelect = 1u << 2;
constexpr uint32_t kSensorSelect = 1u << 6;

// Only device and function are filled in; the other request fields keep PciConfigRequest's
// defaults.
PciConfigRequest Function3() {
    PciConfigRequest f3;
    f3.device = kDevice;
    f3.function = 3;
    return f3;
}

// A K8 thermtrip register: per core and sensor a temperature field (bits 23:14) and flags.
class K8ThermtripTest : public ::testing::Test {
protected:
    void SetUp() override {
        northbridge.Attach(kernel);
        // 0x80000044 sets bit 31, bit 6 and bit 2, so the first read before any write selects core
        // 0, sensor 1.
        northbridge.Set(kDevice, 3, 0xE4, 0x80000044);  // bit 31 and both selections as found
        // Only reads at offset E4h succeed, and none while failReads is set. A read echoes the
        // selection bits stored in the register, adds flags, and puts the chosen field at bits
        // 23:14; an empty field reads as 0. For example, select 0x44 with fields[0][1] = 0x1C0
        // gives 0x44 | (0x1C0 << 14).
        northbridge.onRead = [this](PciConfigRequest* r) {
            if (r->offset != 0xE4 || failReads) return false;
            const uint32_t select = northbridge.dwords[{kDevice, 3, 0xE4}];
            const int core = (select & kCoreSelect) ? 0 : 1;
            const int sensor = (select & kSensorSelect) ? 1 : 0;
            const std::optional<uint32_t> field = fields[core][sensor];
            r->value = (select & (kCoreSelect | kSensorSelect)) | flags | (field ? *field << 14 : 0);
            return true;
        };
    }

    // Family 0Fh is what makes these K8 identifications.
    CpuIdentification Model(uint8_t model) {
        CpuIdentification id;
        id.family = 0x0F;
        id.model = model;
        return id;
    }

    FakeKernelMode kernel;
    FakeNorthbridge northbridge;
    std::optional<uint32_t> fields[2][2];  // [core][sensor], bits 23:14
    uint32_t flags = 0;
    bool failReads = false;
};

// Reading core 0 must take exactly one write, because its sensor 0 field is not empty. 484
// quarters is 121 degrees and reads as 72000, so the expected values subtract 49 degrees.
TEST_F(K8ThermtripTest, SelectsTheCoreThroughBitTwoAndNeverWritesBitThirtyOne) {
    fields[0][0] = 0x1E4;  // 72 degrees
    fields[1][0] = 0x1D0;  // 67 degrees
    const CpuIdentification id = Model(0x43);
    AmdK8TempSensor core0(Function3(), &id, 0);
    AmdK8TempSensor core1(Function3(), &id, 1);
    ASSERT_TRUE(core0.Update(&kernel));
    EXPECT_EQ(72000, core0.GetValue());
    ASSERT_EQ(1u, northbridge.writes.size());
    const uint32_t selection = kCoreSelect | kSensorSelect | 0x80000000;
    EXPECT_EQ(kCoreSelect, northbridge.writes[0] & selection) << "core 0: bit 2 set, bits 6 and 31 clear";
    ASSERT_TRUE(core1.Update(&kernel));
    EXPECT_EQ(67000, core1.GetValue());
    EXPECT_EQ(0u, northbridge.writes.back() & selection) << "core 1: bit 2 clear";
    EXPECT_EQ("Core #0 Temperature", core0.GetName());
    EXPECT_EQ("Core #1 Temperature", core1.GetName());
}

// Whole-degree models drop bits 15:14. For example, 0x1E5 >> 2 = 121 gives 72000, while revision F
// (model 43h) keeps 121.25 and gives 72250.
TEST_F(K8ThermtripTest, QuarterDegreesOnlyFromRevisionF) {
    const struct {
        const char* what;
        uint8_t model;
        uint32_t field;
        int64_t expected;
    } cases[] = {
        {"revision F: 484 quarters", 0x43, 0x1E4, 72000},
        {"revision F: 485 quarters", 0x43, 0x1E5, 72250},
        {"model 20h: whole degrees", 0x20, 0x1E4, 72000},
        {"model 20h drops the quarter", 0x20, 0x1E5, 72000},
        {"model 40h is the last whole-degree model", 0x40, 0x1E7, 72000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fields[1][0] = c.field;
        const CpuIdentification id = Model(c.model);
        // Selector -1 gives the unnumbered name, and its value comes from fields[1][0], so it
        // reads with bit 2 clear.
        AmdK8TempSensor sensor(Function3(), &id, -1);
        ASSERT_TRUE(sensor.Update(&kernel));
        EXPECT_EQ(c.expected, sensor.GetValue());
        EXPECT_EQ("Core Temperature", sensor.GetName());
    }
}

// Sensor 0 is empty, so the reading is 0 and the sensor writes a second selection with bit 6 set.
// That reaches 0x1C0: 448 >> 2 = 112 degrees, minus 49, which is 63.
TEST_F(K8ThermtripTest, SwitchesToTheOtherSensorWhenTheFirstReadsNothing) {
    fields[0][1] = 0x1C0;  // sensor 1 of core 0: 63 degrees; sensor 0 reads a zero byte
    const CpuIdentification id = Model(0x2F);
    AmdK8TempSensor sensor(Function3(), &id, 0);
    ASSERT_TRUE(sensor.Update(&kernel));
    EXPECT_EQ(63000, sensor.GetValue());
    ASSERT_EQ(2u, northbridge.writes.size());
    EXPECT_EQ(kCoreSelect | kSensorSelect, northbridge.writes[1] & (kCoreSelect | kSensorSelect | 0x80000000));
}

TEST_F(K8ThermtripTest, KeepsTheLastValueWhenTheSensorIsNotReadyOrTheReadFails) {
    const CpuIdentification id = Model(0x43);
    AmdK8TempSensor sensor(Function3(), &id, 0);
    fields[0][0] = 0x1E4;
    ASSERT_TRUE(sensor.Update(&kernel));
    // 0x3FC shifted to bits 23:14 leaves 0xFF in bits 23:16, which is refused with the previous
    // value kept.
    fields[0][0] = 0x3FC;  // degree byte 0xFF: not ready
    EXPECT_FALSE(sensor.Update(&kernel));
    EXPECT_EQ(72000, sensor.GetValue());
    failReads = true;
    EXPECT_FALSE(sensor.Update(&kernel));
    EXPECT_EQ(72000, sensor.GetValue());
}

// Which flag bit means a warning depends on the model and the core. Critical also needs bit 2, the
// core 0 selection, as the rows show.
TEST_F(K8ThermtripTest, WarningBitDependsOnRevisionAndCore) {
    const struct {
        const char* what;
        uint8_t model;
        int8_t selector;
        uint32_t flags;
        bool warning, critical;
    } cases[] = {
        {"model 20h, core 1 reads bit 4", 0x20, 1, 1u << 4, true, false},
        {"model 20h, core 1 ignores bit 3", 0x20, 1, 1u << 3, false, false},
        {"model 20h, core 0 reads bit 3; bit 2 (core 0 selected) makes it critical", 0x20, 0, 1u << 3, true, true},
        {"revision F, core 0 reads bit 4", 0x43, 0, 1u << 4, true, true},
        {"revision F, core 1 reads bit 3, not critical without bit 2", 0x43, 1, 1u << 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cores get a valid field so that any selector reads a value.
        fields[0][0] = fields[1][0] = 0x1E4;
        flags = c.flags;
        const CpuIdentification id = Model(c.model);
        AmdK8TempSensor sensor(Function3(), &id, c.selector);
        ASSERT_TRUE(sensor.Update(&kernel));
        EXPECT_EQ(c.warning, sensor.HasWarning());
        EXPECT_EQ(c.critical, sensor.IsCritical());
        EXPECT_FALSE(sensor.IsThrottling());
    }
}

// F3xA4 bits 31:21 hold eighths of a degree: 0x1E4 = 484 × 125 = 60500. F3xE4 = 0Ah sets bits 1
// and 3, which raise both the critical and the warning flag.
TEST(AmdK10TempSensorTest, ReadsEighthsAndTheTripFlagsAndKeepsValuesOnAllOnes) {
    FakeKernelMode kernel;
    FakeNorthbridge northbridge;
    northbridge.Attach(kernel);
    northbridge.Set(0x19, 3, 0xA4, (0x1E4u << 21) | 0x1234);
    northbridge.Set(0x19, 3, 0xE4, 0x0000000A);
    PciConfigRequest f3 = Function3();
    f3.device = 0x19;
    AmdK10TempSensor sensor(1, f3);
    EXPECT_EQ("Tctl #1 Temperature", sensor.GetName());
    ASSERT_TRUE(sensor.Update(&kernel));
    EXPECT_EQ(0x1E4 * 125, sensor.GetValue());
    EXPECT_TRUE(sensor.IsCritical());
    EXPECT_TRUE(sensor.HasWarning());

    // An all-ones temperature register is refused, yet the cleared F3xE4 still clears the flags.
    northbridge.Set(0x19, 3, 0xA4, 0xFFFFFFFF);
    northbridge.Set(0x19, 3, 0xE4, 0);
    EXPECT_FALSE(sensor.Update(&kernel));
    EXPECT_EQ(0x1E4 * 125, sensor.GetValue()) << "all ones keeps the last value";
    EXPECT_FALSE(sensor.IsCritical()) << "the flags are read all the same";
}

}  // namespace
