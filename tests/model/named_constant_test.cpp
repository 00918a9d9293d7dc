/*
 * Checks the two named-constant sets, InfoFieldType and DeviceType. Each constant carries the
 * value and name it was built with. Each set keeps its own registry, which All lists and Find
 * searches by value. Building a constant registers it, and building one with a value already taken
 * throws an int and leaves the first entry in place. A constant's destruction takes its value out
 * of the registry, so the value can be used again.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/device_type.h"
#include "model/info_field_type.h"

namespace {

// One table row: the expected value and name beside those copied from the constant when the row
// was built, so a single loop checks every constant and SCOPED_TRACE names the failing row.
struct ConstantCase {
    const char* what;
    const void* constant;
    int value;
    const char* name;
    int actualValue;
    std::string actualName;
};

// A template, so that constants of either set fill the same row type.
template <typename T>
ConstantCase Case(const char* what, const T& constant, int value, const char* name) {
    return {what, &constant, value, name, constant.value, constant.name};
}

TEST(NamedConstantTest, EveryConstantCarriesItsValueAndNameAndIsRegistered) {
    const ConstantCase cases[] = {
        Case("category 0", InfoFieldType::Miscellaneous, 0, "Miscellaneous"),
        Case("category 1", InfoFieldType::Temperature, 1, "Temperature"),
        Case("category 2", InfoFieldType::Voltage, 2, "Voltage"),
        Case("category 3", InfoFieldType::Current, 3, "Current"),
        Case("category 4", InfoFieldType::Power, 4, "Power"),
        Case("category 5", InfoFieldType::Frequency, 5, "Frequency"),
        Case("category 6", InfoFieldType::Ratio, 6, "Ratio"),
        Case("category 7", InfoFieldType::Utilization, 7, "Utilization"),
        Case("device 0", DeviceType::System, 0, "System"),
        Case("device 1", DeviceType::CPU, 1, "CPU"),
        Case("device 2", DeviceType::GPU, 2, "GPU"),
        Case("device 3", DeviceType::SuperIO, 3, "SuperIO"),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.actualValue);
        EXPECT_EQ(c.name, c.actualName);
    }
    // These counts hold only while no test-local constant is alive: any extra constant registered
    // in the set would change them.
    ASSERT_EQ(8u, InfoFieldType::All().size());
    ASSERT_EQ(4u, DeviceType::All().size());
    EXPECT_EQ(&InfoFieldType::Ratio, InfoFieldType::Find(6));
    EXPECT_EQ(&DeviceType::CPU, DeviceType::Find(1));
    // 4 is one past the last device value, so Find has no match and returns nullptr.
    EXPECT_EQ(nullptr, DeviceType::Find(4));
}

// Each set has a registry of its own: value 5 is taken among categories but free among devices.
TEST(NamedConstantTest, SetsHaveSeparateRegistries) {
    // Building this local constant is enough to register it; no call adds it to the registry.
    const DeviceType sensorHub(5, "SensorHub");
    EXPECT_EQ(&sensorHub, DeviceType::Find(5));
    EXPECT_EQ(&InfoFieldType::Frequency, InfoFieldType::Find(5));
}

TEST(NamedConstantTest, RegisteringATakenValueThrowsAndKeepsTheFirst) {
    try {
        // Value 1 already belongs to Temperature, so this constructor throws. FAIL is reached only
        // if it returns normally.
        const InfoFieldType duplicate(1, "Heat");
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(0x20000101, code);
    }
    try {
        const DeviceType duplicate(1, "Processor");
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(0x20000101, code);
    }
    // The failed constructions left the original holders of value 1 registered.
    EXPECT_EQ(&InfoFieldType::Temperature, InfoFieldType::Find(1));
    EXPECT_EQ(&DeviceType::CPU, DeviceType::Find(1));
}

TEST(NamedConstantTest, AConstantThatGoesAwayFreesItsValue) {
    {
        const InfoFieldType airflow(42, "Airflow");
        EXPECT_EQ(&airflow, InfoFieldType::Find(42));
    }
    // The destructor at the end of the scope removed 42, so Find no longer finds it.
    EXPECT_EQ(nullptr, InfoFieldType::Find(42));
    // The freed value can be registered again without a throw.
    const InfoFieldType again(42, "Airflow");
    EXPECT_EQ(&again, InfoFieldType::Find(42));
}

}  // namespace
