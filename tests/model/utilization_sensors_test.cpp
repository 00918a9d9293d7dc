// Load sensors of a thread and of a package.
#include "model/sensor_kinds.h"
#include "model/thread.h"
#include "model/utilization_sensors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for a package's utilization view, returning whatever load holds.
class FixedLoad : public IUtilization {
public:
    int64_t load = 0;
    int64_t GetUtilization() override { return load; }
};

TEST(UtilizationSensorsTest, ThreadSensorIsNamedByCorePositionAndThreadInCore) {
    auto thread = std::make_shared<Thread>();
    thread->info.location.core = 9;  // the topology core number is not the position
    thread->info.location.thread = 1;
    // The position 4 is passed separately: the name uses it and location.thread, never
    // location.core.
    CpuThreadUtilizationSensor sensor(thread, 4);
    EXPECT_EQ("Core #4 Thread #1 Load", sensor.GetName());
    EXPECT_EQ(SensorKind::UtilizationThread, sensor.GetKind());

    // The thread is shared, so a load set after construction is what the next Update reads: 33500
    // prints as 33.500.
    thread->utilization = 33500;
    EXPECT_TRUE(sensor.Update(nullptr));
    EXPECT_EQ(33500, sensor.GetValue());
    EXPECT_EQ("33.500", sensor.ToString());
}

TEST(UtilizationSensorsTest, PackageSensorReadsThePackageView) {
    FixedLoad package;
    // The sensor gets a raw pointer. package is declared first, so it outlives the sensor.
    CpuPackageUtilizationSensor sensor(&package);
    EXPECT_EQ("Package Load", sensor.GetName());
    EXPECT_EQ(SensorKind::UtilizationPackage, sensor.GetKind());
    package.load = 100000;
    EXPECT_TRUE(sensor.Update(nullptr));
    EXPECT_EQ(100000, sensor.GetValue());
}

}  // namespace
