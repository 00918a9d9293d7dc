// Power from the energy-status counters: names and planes, units, wrap, start-up.
#include "model/energy_status_sensor_power.h"
#include "model/sensor_arithmetic.h"
#include "support/fake_hw_timer.h"
#include "support/scripted_provider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// 0xFFFFFF00 to 0x100 counts 0x100 steps up to the 2^32 wrap and 0x100 after it, giving 0x200.
// Equal readings give 0.
TEST(EnergyArithmeticTest, CounterDeltaAcrossTheThirtyTwoBitWrap) {
    EXPECT_EQ(0x200u, ardentis::EnergyCounterDelta(0xFFFFFF00, 0x00000100));
    EXPECT_EQ(0x100u, ardentis::EnergyCounterDelta(0x1000, 0x1100));
    EXPECT_EQ(0u, ardentis::EnergyCounterDelta(0x1000, 0x1000));
}

// Milliwatts = delta / divisor joules, divided by seconds and times 1000. For example, 65 * 16384
// / 2 = 532480 steps is 32.5 J over 0.5 s, which is 65000 mW. Likewise 655360 / 65536 = 10 J over
// 2 s is 5000 mW.
TEST(EnergyArithmeticTest, MilliwattsFromCounterStepsAndTime) {
    const struct {
        const char* what;
        uint64_t delta;
        uint32_t divisor;
        double seconds;
        int64_t milliwatts;
    } cases[] = {
        {"16384 steps of 1/16384 J in one second is 1 W", 16384, 16384, 1.0, 1000},
        {"a fraction of a joule is kept", 8192, 16384, 1.0, 500},
        {"65 W over half a second", 65 * 16384 / 2, 16384, 0.5, 65000},
        {"AMD unit 1/65536 J", 65536 * 10, 65536, 2.0, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.milliwatts, ardentis::MilliwattsFromEnergy(c.delta, c.divisor, c.seconds));
    }
}

// A package with energy counters and a scripted timer.
class EnergySensorTest : public ::testing::Test {
protected:
    // Attaching makes the fake kernel answer register reads from `cpu.msrs`, which Advance
    // modifies.
    void SetUp() override { cpu.Attach(kernel); }

    // The counter and both unit registers are cached in the provider so the sensor can read
    // whichever unit register belongs to its counter.
    std::shared_ptr<EnergyStatusSensorPower> Make(uint32_t msr, int number = 0) {
        provider->Cache({msr, MSR_RAPL_POWER_UNIT, MSR_AMD_RAPL_POWER_UNIT});
        return std::make_shared<EnergyStatusSensorPower>(msr, provider, number,
                                                         EnergyStatusSensorPower::kUnitFromRegister, timer);
    }
    // The counter advances by steps and the timer reports seconds for the next reading.
    void Advance(uint32_t msr, uint64_t steps, double seconds) {
        // The mask keeps the value inside 32 bits like the hardware counter, so large steps cross
        // the wrap.
        cpu.msrs[msr] = (cpu.msrs[msr] + steps) & 0xFFFFFFFF;
        // The interval is queued before the refresh, and the sensor's next reading takes it as the
        // elapsed time.
        timer->intervals.push_back(seconds);
        provider->RefreshRegisters();
    }

    FakeCpu cpu;
    FakeKernelMode kernel;
    // Members initialise in declaration order, so `cpu` and `kernel` exist before the provider is
    // built on `kernel`.
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>(CpuIdentification{}, kernel);
    std::shared_ptr<FakeHwTimer> timer = std::make_shared<FakeHwTimer>();
};

// Intel counters share 0x606 as the unit register and AMD counters share 0xC0010299. The AMD core
// counter takes its number from the `number` argument, and an unlisted register gets the generic
// name, kind 5 and unit register 0.
TEST_F(EnergySensorTest, NameAndPlaneFollowTheRegister) {
    const struct {
        uint32_t msr;
        int number;
        const char* name;
        int kind;
        uint32_t unitMsr;
    } cases[] = {
        {0x611, 0, "Package Power", 0, 0x606},
        {0x639, 0, "IA Cores", 1, 0x606},
        {0x641, 0, "iGPU", 2, 0x606},
        {0x619, 0, "DRAM", 4, 0x606},
        {0xC001029B, 1, "Package Power", 0, 0xC0010299},
        {0xC001029A, 3, "Core #3 Power", 1, 0xC0010299},
        {0x64D, 0, "Power #", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnergyStatusSensorPower sensor(c.msr, provider, c.number, EnergyStatusSensorPower::kUnitFromRegister, timer);
        EXPECT_EQ(c.name, sensor.GetName());
        EXPECT_EQ(c.kind, sensor.GetKind());
        EXPECT_EQ(c.unitMsr, sensor.GetUnitRegister());
        EXPECT_EQ(&InfoFieldType::Power, sensor.GetType());
    }
}

// 0xFFFFC000 + 327680 (0x50000) exceeds 2^32 and masks to 0x4C000. The wrapped delta is still
// 327680 steps, which is 20 J over 1 s, so 20000 mW, shown as watts with three decimals.
TEST_F(EnergySensorTest, PowerFromTheUnitRegisterAcrossAWrap) {
    cpu.msrs[0x606] = 0x000A0E03;  // energy unit bits 12..8 = 14: 1/16384 J
    cpu.msrs[0x611] = 0xFFFFC000;
    auto sensor = Make(0x611);
    // Initialize takes its first reading here, so it consumes this queued interval.
    timer->intervals.push_back(0.001);  // the first reading right after the start
    sensor->Initialize(&kernel);
    ASSERT_TRUE(sensor->IsValid());
    EXPECT_EQ(1, timer->starts);

    Advance(0x611, 16384 * 20, 1.0);  // wraps past 2^32
    EXPECT_TRUE(sensor->Update(&kernel));
    EXPECT_EQ(20000, sensor->GetValue());
    EXPECT_EQ("20.000", sensor->ToString());
}

// The second call returns without starting the timer again.
TEST_F(EnergySensorTest, InitializeRunsOnce) {
    cpu.msrs[0x606] = 0x0E00;
    cpu.msrs[0x611] = 0x100;
    auto sensor = Make(0x611);
    sensor->Initialize(&kernel);
    sensor->Initialize(&kernel);
    EXPECT_EQ(1, timer->starts);
}

// Each case removes one prerequisite on a fresh machine, so registers set in the fixture play no
// part. A counter that reads 0 counts as unusable too.
TEST_F(EnergySensorTest, NeverValidWithoutAUsableCounterTimerOrUnit) {
    const struct {
        const char* what;
        uint64_t counter;
        bool counterReadable;
        bool timerWorks;
        bool unitReadable;
    } cases[] = {
        {"counter reads 0", 0, true, true, true},
        {"counter not readable", 0x100, false, true, true},
        {"no timer", 0x100, true, false, true},
        {"no energy unit", 0x100, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCpu machine;
        FakeKernelMode k;
        machine.Attach(k);
        // A register left out of `msrs` is what "not readable" means for the fake machine.
        if (c.counterReadable) machine.msrs[0x611] = c.counter;
        if (c.unitReadable) machine.msrs[0x606] = 0x0E00;
        auto p = std::make_shared<ScriptedProvider>(CpuIdentification{}, k);
        p->Cache({0x611, 0x606});
        auto t = std::make_shared<FakeHwTimer>();
        t->works = c.timerWorks;
        EnergyStatusSensorPower sensor(0x611, p, 0, EnergyStatusSensorPower::kUnitFromRegister, t);
        sensor.Initialize(&k);
        EXPECT_FALSE(sensor.IsValid());
    }
}

// A fixed shift of 16 gives 1/65536 J even though the unit register's field says 1/16384 J. 3 *
// 65536 steps over 1 s is 3 J, so 3000 mW; the register's unit would give 12000.
TEST_F(EnergySensorTest, AFixedUnitShiftOverridesTheUnitField) {
    cpu.msrs[0x606] = 0x0E00;
    cpu.msrs[0xC001029A] = 0x10;
    cpu.msrs[0xC0010299] = 0x0E00;
    provider->Cache({0xC001029A, 0xC0010299});
    EnergyStatusSensorPower sensor(0xC001029A, provider, 0, 16, timer);
    sensor.Initialize(&kernel);
    ASSERT_TRUE(sensor.IsValid());
    Advance(0xC001029A, 65536 * 3, 1.0);
    sensor.Update(&kernel);
    EXPECT_EQ(3000, sensor.GetValue());
}

// 7 * 16384 steps over 1 s is 7 J, so 7000 mW.
TEST_F(EnergySensorTest, AFailedReadingKeepsThePreviousValue) {
    cpu.msrs[0x606] = 0x0E00;
    cpu.msrs[0x611] = 0x100;
    auto sensor = Make(0x611);
    sensor->Initialize(&kernel);
    Advance(0x611, 16384 * 7, 1.0);
    ASSERT_TRUE(sensor->Update(&kernel));
    ASSERT_EQ(7000, sensor->GetValue());

    // This sensor was never initialised and its register was never cached, so Update fails and the
    // value stays at its starting 0.
    EnergyStatusSensorPower unread(0x64D, provider, 0, EnergyStatusSensorPower::kUnitFromRegister, timer);
    EXPECT_FALSE(unread.Update(&kernel));
    EXPECT_EQ(0, unread.GetValue());

    // With zero seconds there is no division, yet Update still returns true and the sensor keeps
    // 7000.
    Advance(0x611, 16384, 0.0);  // no time passed: no new value, the reading still counts
    EXPECT_TRUE(sensor->Update(&kernel));
    EXPECT_EQ(7000, sensor->GetValue());
}

}  // namespace
