/*
 * Tests the typed sensor bases through ScriptedSensor, which replaces the hardware read with a
 * scripted value. Update runs Read and reports whether it succeeded. ToString prints the stored
 * value over 1000 with three decimals, and GetReading yields the value only while the last Update
 * succeeded. Each typed base fixes its InfoFieldType category but keeps the name and kind it was
 * given.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

namespace {

// A typed sensor whose Update stores a scripted reading.
template <typename Base>
class ScriptedSensor : public Base {
public:
    ScriptedSensor(std::string name, int kind) : Base(std::move(name), kind) {}
    // The kernel pointer is ignored, so tests pass nullptr to Update. When reads is false, value
    // is left untouched, which is why GetValue still shows the old reading after a failed update.
    bool Read(IKernelMode*) override {
        if (!reads) return false;
        this->value = next;
        return true;
    }
    int64_t next = 0;
    bool reads = true;
};

// Answers the temperature base's three status queries with false.
class ScriptedTemperature : public ScriptedSensor<SensorTemperature> {
public:
    using ScriptedSensor::ScriptedSensor;
    bool IsThrottling() override { return false; }
    bool IsCritical() override { return false; }
    bool HasWarning() override { return false; }
};

// Builds a fresh sensor for each reading and runs one Update, so the cases cannot affect each
// other.
std::string TextOf(int64_t reading) {
    ScriptedSensor<SensorPower> sensor("Package Power", 0);
    sensor.next = reading;
    sensor.Update(nullptr);
    return sensor.ToString();
}

// For example 45250 prints as 45.250 and -500 as -0.500. In the last case the nearest float to
// 33554.433 is 33554.43359375, which prints as 33554.434.
TEST(SensorTest, TextIsTheValueInWholeUnitsWithThreeDecimals) {
    const struct {
        const char* what;
        int64_t value;
        const char* text;
    } cases[] = {
        {"never updated", 0, "0.000"},
        {"typical temperature", 45250, "45.250"},
        {"one thousandth", 1, "0.001"},
        {"negative", -500, "-0.500"},
        {"above 2^24 the last digit goes through a float", 33554433, "33554.434"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, TextOf(c.value));
    }
}

// Availability follows the result of the most recent Update, not whether a value was ever stored.
TEST(SensorTest, AReadingIsAvailableOnlyWhileTheLastUpdateReadTheHardware) {
    ScriptedSensor<SensorPower> sensor("Package Power", 0);
    sensor.next = 35000;
    EXPECT_TRUE(sensor.Update(nullptr));
    EXPECT_TRUE(sensor.IsAvailable());
    EXPECT_EQ(sensor.GetReading(), std::optional<int64_t>(35000));
    sensor.reads = false;
    EXPECT_FALSE(sensor.Update(nullptr));
    EXPECT_FALSE(sensor.IsAvailable());
    // A failed Update empties GetReading even though GetValue still holds 35000.
    EXPECT_EQ(sensor.GetReading(), std::nullopt);
    EXPECT_EQ(sensor.GetValue(), 35000);  // what the value holds then is the sensor's choice
    sensor.reads = true;
    sensor.Update(nullptr);
    // One successful Update makes the reading available again.
    EXPECT_EQ(sensor.GetReading(), std::optional<int64_t>(35000));
}

// A factory per typed base, so each case builds its own fresh sensor.
struct TypedCase {
    const char* what;
    std::function<std::unique_ptr<TypedSensor>()> make;
    const InfoFieldType* category;
};

TEST(SensorTest, TypedBasesFixTheirCategoryAndKeepTheirKind) {
    const TypedCase cases[] = {
        {"temperature", [] { return std::make_unique<ScriptedTemperature>("Core #0", SensorKind::TemperatureCore); },
         &InfoFieldType::Temperature},
        {"power", [] { return std::make_unique<ScriptedSensor<SensorPower>>("Package", 3); }, &InfoFieldType::Power},
        {"utilization",
         [] { return std::make_unique<ScriptedSensor<SensorUtilization>>("CPU Total", SensorKind::UtilizationPackage); },
         &InfoFieldType::Utilization},
        {"voltage", [] { return std::make_unique<ScriptedSensor<SensorVoltage>>("Core VID", SensorKind::VoltageCore); },
         &InfoFieldType::Voltage},
        {"frequency",
         [] { return std::make_unique<ScriptedSensor<SensorFrequency>>("Bus Speed", SensorKind::FrequencyBus); },
         &InfoFieldType::Frequency},
        {"ratio", [] { return std::make_unique<ScriptedSensor<SensorRatio>>("Core #0 Multiplier", SensorKind::RatioCore); },
         &InfoFieldType::Ratio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sensor = c.make();
        EXPECT_EQ(c.category, sensor->GetType());
        // Before any Update, a freshly built sensor holds 0 and already reports itself valid and
        // available.
        EXPECT_EQ(0, sensor->GetValue());
        EXPECT_TRUE(sensor->IsValid());
        EXPECT_TRUE(sensor->IsAvailable());
    }
    // Kind 7 is passed as a bare int rather than a SensorKind constant, and it comes back
    // unchanged.
    ScriptedSensor<SensorPower> plane("Cores", 7);
    EXPECT_EQ(7, plane.GetKind());
    EXPECT_EQ("Cores", plane.GetName());
}

TEST(SensorTest, UpdateThroughTheCommonBaseStoresTheReading) {
    auto sensor = std::make_shared<ScriptedSensor<SensorFrequency>>("Core #1", SensorKind::FrequencyCore);
    sensor->next = 4200000;
    std::shared_ptr<InfoField> listed = sensor;
    // The sensor is held as an InfoField and reached as a TypedSensor by dynamic_cast, so Update
    // works through the common base.
    auto* updatable = dynamic_cast<TypedSensor*>(listed.get());
    ASSERT_NE(nullptr, updatable);
    EXPECT_TRUE(updatable->Update(nullptr));
    EXPECT_EQ(4200000, sensor->GetValue());
    // 4200000 over 1000 prints as 4200.000.
    EXPECT_EQ("4200.000", listed->ToString());
}

}  // namespace
