// Clock sensors: bus clock (driver measurement and fallback), core clock and multiplier,
// effective clock from the unhalted counters, VID.
#include "model/bus_frequency_sensor.h"
#include "model/core_effective_frequency_sensor.h"
#include "model/core_sensors.h"
#include "model/dummy_temperature_sensor.h"
#include "model/sensor_arithmetic.h"
#include "model/sensor_kinds.h"
#include "model/system_bus_provider.h"
#include "support/fake_hw_timer.h"
#include "support/scripted_provider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A bus provider whose processor-clock measurement is scripted.
class ScriptedBusProvider : public SystemBusProvider {
public:
    // The skip flag goes to the base provider; in the fallback cases below, skip set means a
    // driver answer of 99.8 is ignored and the clock is worked out from the processor clock
    // instead.
    ScriptedBusProvider(bool skip, FakeKernelMode& kernel, float processorClock)
        : SystemBusProvider(skip, false, &kernel), processorClock(processorClock) {}
    float processorClock;
    // Counts the calls to MeasureProcessorClock, so a test can show that the fallback path was
    // never taken.
    int measurements = 0;

    // Writes the base provider's bus clock directly, so sensor tests get a bus clock without
    // running Update.
    void SetBusClock(float mhz) { busClock = mhz; }

protected:
    // Gives the scripted processor clock in MHz. In the fallback the bus clock is this clock over
    // the base multiplier: 3600 / (36000 / 1000) = 100 MHz.
    float MeasureProcessorClock() override {
        ++measurements;
        return processorClock;
    }
};

class ClockSensorTest : public ::testing::Test {
protected:
    FakeCpu cpu;
    FakeKernelMode kernel;
    // Each test gets one scripted provider built on an empty identification and the fixture's
    // kernel; tests set its ratios and voltage field by field.
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>(CpuIdentification{}, kernel);
};

TEST_F(ClockSensorTest, BusClockComesFromTheDriverWhenItMeasuresOne) {
    kernel.baseClockMhz = 99.8f;
    ScriptedBusProvider bus(false, kernel, 3600.0f);
    // Multipliers are kept in thousandths, so 36000 is x36.
    provider->baseRatio = 36000;
    bus.Update(provider);
    EXPECT_FLOAT_EQ(99.8f, bus.GetBusClock());
    // Because the driver gave a non-zero clock, the processor clock was never measured.
    EXPECT_EQ(0, bus.measurements);
}

// Each row sets the driver's clock, the skip flag, whether a provider is passed and the base
// multiplier. The first two rows reach 3600 MHz / 36 = 100 MHz. With a zero multiplier the result
// is 0 rather than a division by zero.
TEST_F(ClockSensorTest, BusClockFallsBackToProcessorClockOverBaseMultiplier) {
    const struct {
        const char* what;
        bool skip;
        float driverClock;
        bool withProvider;
        int64_t baseRatio;
        float expected;
    } cases[] = {
        {"driver measures 0", false, 0.0f, true, 36000, 100.0f},
        {"measurement skipped", true, 99.8f, true, 36000, 100.0f},
        {"no base multiplier", false, 0.0f, true, 0, 0.0f},
        {"no provider: the driver's answer stands", true, 0.0f, false, 36000, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kernel.baseClockMhz = c.driverClock;
        // A fresh bus provider for each case, so no bus clock or measurement count carries over
        // from the previous row.
        ScriptedBusProvider bus(c.skip, kernel, 3600.0f);
        provider->baseRatio = c.baseRatio;
        bus.Update(c.withProvider ? provider : nullptr);
        EXPECT_FLOAT_EQ(c.expected, bus.GetBusClock());
    }
}

// Sensor values are thousandths of their unit. A ratio of 43500 is x43.5, and times a 100 MHz bus
// it gives 4350 MHz, held as 4350000. A bus clock of 100 MHz is held as 100000.
TEST_F(ClockSensorTest, ProviderSensorsReadTheirValueAndReportWhetherTheyHaveOne) {
    auto bus = std::make_shared<ScriptedBusProvider>(false, kernel, 0.0f);
    bus->SetBusClock(100.0f);
    CoreRatioSensor ratio(2, provider);
    CoreFrequencySensor clock(2, provider, bus);
    CoreVoltageSensor vid(2, provider);
    BusFrequencySensor bclk(bus);

    EXPECT_EQ("Core #2 Multiplier", ratio.GetName());
    EXPECT_EQ("Core #2 Instantaneous Frequency", clock.GetName());
    EXPECT_EQ("Core #2 VID", vid.GetName());
    EXPECT_EQ("Bus Frequency (Bclk)", bclk.GetName());
    EXPECT_EQ(SensorKind::FrequencyCore, clock.GetKind());
    EXPECT_EQ(SensorKind::FrequencyBus, bclk.GetKind());

    // The provider's ratio and voltage are still unset here, so each core sensor reports that it
    // has no value.
    EXPECT_FALSE(ratio.Update(&kernel));
    EXPECT_FALSE(clock.Update(&kernel));
    EXPECT_FALSE(vid.Update(&kernel));

    provider->ratio = 43500;
    provider->voltage = 1215000;
    EXPECT_TRUE(ratio.Update(&kernel));
    EXPECT_TRUE(clock.Update(&kernel));
    EXPECT_TRUE(vid.Update(&kernel));
    EXPECT_TRUE(bclk.Update(&kernel));
    EXPECT_EQ(43500, ratio.GetValue());
    EXPECT_EQ(4350000, clock.GetValue());
    // The VID text is the value over 1000 with three decimals: 1215000 becomes "1215.000".
    EXPECT_EQ("1215.000", vid.ToString());
    EXPECT_EQ(100000, bclk.GetValue());

    // The core clock depends on the bus clock, so once the bus clock is 0 both sensors fail to
    // update.
    bus->SetBusClock(0.0f);
    EXPECT_FALSE(bclk.Update(&kernel));
    EXPECT_FALSE(clock.Update(&kernel));
    EXPECT_FALSE(clock.IsAvailable());  // no bus clock: no clock to show or record
}

TEST(DummyTemperatureSensorTest, StaysAtZeroNeverAvailableAndNeverWarns) {
    DummyTemperatureSensor sensor(3);
    EXPECT_EQ("Core #3 Temperature", sensor.GetName());
    EXPECT_EQ(SensorKind::TemperatureCore, sensor.GetKind());
    // The dummy sensor reads as unavailable from construction on, and an update never changes
    // that.
    EXPECT_FALSE(sensor.IsAvailable());  // also before its first update
    EXPECT_FALSE(sensor.Update(nullptr));
    EXPECT_FALSE(sensor.IsAvailable());
    EXPECT_EQ(0, sensor.GetValue());
    EXPECT_FALSE(sensor.IsThrottling());
    EXPECT_FALSE(sensor.IsCritical());
    EXPECT_FALSE(sensor.HasWarning());
}

// The expected values equal the running clock (base clock × dCore / dRef) times the share of time
// running, dRef / (base clock × seconds), with that share capped at 1. In the first row, 3.6 GHz ×
// 1.5 × 0.5 gives 2.7 GHz, or 2700000 kHz.
TEST(EffectiveClockArithmeticTest, ClockWhileRunningScaledByTheShareOfTimeRunning) {
    // This base clock matches the 36000 multiplier and 100 MHz bus passed in below.
    const double base = 3.6e9;  // 36 x 100 MHz
    const struct {
        const char* what;
        double dRef, dCore, seconds;
        int64_t expected;
    } cases[] = {
        {"half the second unhalted at 1.5 x base", base / 2, base * 0.75, 1.0, 2700000},
        {"always running at base", base, base, 1.0, 3600000},
        {"always running at 1.25 x base over two seconds", 2 * base, 2.5 * base, 2.0, 4500000},
        {"a share above 1 (timer skew) counts as 1", base * 1.1, base * 1.1, 1.0, 3600000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the cap the last row would give 3.96 GHz; with the share held at 1 it gives 3.6
        // GHz × 1.1 / 1.1.
        EXPECT_EQ(c.expected, ardentis::EffectiveClockFromCounters(c.dRef, c.dCore, c.seconds, 36000, 100.0f));
    }
}

class EffectiveClockTest : public ClockSensorTest {
protected:
    void SetUp() override {
        // The fake processor is attached before the provider caches the counters, so the cache
        // picks up these starting counts of 1000.
        cpu.Attach(kernel);
        cpu.msrs[IA32_FIXED_CTR1] = 1000;
        cpu.msrs[IA32_FIXED_CTR2] = 1000;
        provider->Cache({IA32_FIXED_CTR1, IA32_FIXED_CTR2});
        provider->baseRatio = 36000;
        bus->SetBusClock(100.0f);
    }
    std::shared_ptr<CoreEffectiveFrequencySensor> Make() {
        // The reference counter (CTR2) comes before the core counter (CTR1), matching which
        // counter Run advances with which argument.
        return std::make_shared<CoreEffectiveFrequencySensor>(1, 1, provider, bus, IA32_FIXED_CTR2, IA32_FIXED_CTR1,
                                                              timer);
    }
    // Run advances both counters, queues the interval the fake timer will report next, and
    // refreshes the provider's cache. Without the refresh, the sensor would keep seeing the old
    // cached counts.
    void Run(double referenceCycles, double coreCycles, double seconds) {
        cpu.msrs[IA32_FIXED_CTR2] += static_cast<uint64_t>(referenceCycles);
        cpu.msrs[IA32_FIXED_CTR1] += static_cast<uint64_t>(coreCycles);
        timer->intervals.push_back(seconds);
        provider->RefreshRegisters();
    }

    std::shared_ptr<ScriptedBusProvider> bus = std::make_shared<ScriptedBusProvider>(false, kernel, 0.0f);
    std::shared_ptr<FakeHwTimer> timer = std::make_shared<FakeHwTimer>();
};

TEST_F(EffectiveClockTest, AveragesTheClockOverEachInterval) {
    auto sensor = Make();
    EXPECT_EQ("Core #1 Thread #1 Effective Frequency", sensor->GetName());
    EXPECT_EQ(SensorKind::FrequencyCoreEffective, sensor->GetKind());
    // Starting takes the first counter reading and starts the timer exactly once.
    ASSERT_TRUE(sensor->Start());
    EXPECT_TRUE(sensor->IsValid());
    EXPECT_EQ(1, timer->starts);

    // Over one second the reference counter gains half of 3.6e9 and the core counter gains 1.5
    // times that, which gives 2.7 GHz.
    Run(1.8e9, 2.7e9, 1.0);  // unhalted half the second at 1.5 x base
    EXPECT_TRUE(sensor->Update(&kernel));
    EXPECT_EQ(2700000, sensor->GetValue());

    // Update still succeeds, but with no reference delta the last value is kept.
    Run(0, 0, 1.0);  // halted the whole second: the reference counter stood still
    EXPECT_TRUE(sensor->Update(&kernel));
    EXPECT_EQ(2700000, sensor->GetValue());
}

TEST_F(EffectiveClockTest, DoesNotStartWithoutCountersBaseMultiplierOrTimer) {
    const struct {
        const char* what;
        bool counters;
        int64_t baseRatio;
        bool timerWorks;
    } cases[] = {
        {"counters not cached", false, 36000, true},
        {"no base multiplier", true, 0, true},
        {"no timer", true, 36000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own processor, kernel, provider and timer, so nothing cached by the
        // fixture can let the sensor start.
        FakeCpu machine;
        FakeKernelMode k;
        machine.Attach(k);
        // Only when this line runs do the counters exist for Cache to keep.
        if (c.counters) machine.msrs = {{IA32_FIXED_CTR1, 5}, {IA32_FIXED_CTR2, 5}};
        auto p = std::make_shared<ScriptedProvider>(CpuIdentification{}, k);
        p->Cache({IA32_FIXED_CTR1, IA32_FIXED_CTR2});
        p->baseRatio = c.baseRatio;
        auto t = std::make_shared<FakeHwTimer>();
        t->works = c.timerWorks;
        CoreEffectiveFrequencySensor sensor(0, 0, p, bus, IA32_FIXED_CTR2, IA32_FIXED_CTR1, t);
        EXPECT_FALSE(sensor.Start());
        EXPECT_FALSE(sensor.IsValid());
        EXPECT_FALSE(sensor.Update(&k)) << "an invalid sensor never updates";
        // A sensor that fails to start never starts its timer.
        EXPECT_EQ(0, t->starts);
    }
}

TEST_F(EffectiveClockTest, ACounterGoingBackwardsGivesNoNewValue) {
    auto sensor = Make();
    ASSERT_TRUE(sensor->Start());
    Run(3.6e9, 3.6e9, 1.0);
    sensor->Update(&kernel);
    ASSERT_EQ(3600000, sensor->GetValue());

    // The core counter drops below its last reading, so its delta would be negative; the sensor
    // keeps its previous 3600000.
    cpu.msrs[IA32_FIXED_CTR1] = 0;  // the core counter was reset
    Run(1.0e9, 0, 1.0);
    EXPECT_TRUE(sensor->Update(&kernel));
    EXPECT_EQ(3600000, sensor->GetValue());
}

}  // namespace
