// What the display providers pick out of a package and how they combine it.
#include "amd/amd_blocks.h"
#include "app/amd_k10_temp_load_provider.h"
#include "app/core_frequency_provider.h"
#include "app/core_vid_provider.h"
#include "app/power_report_provider.h"
#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"
#include "model/system_bus_provider.h"
#include "support/fake_kernel_mode.h"

#include <gtest/gtest.h>

namespace {

// Read always succeeds and leaves the value set in the constructor, so an update keeps v as the
// reading.
template <typename Base>
class Fixed : public Base {
public:
    Fixed(int kind, int64_t v) : Base("fixed", kind) { this->value = v; }
    bool Read(IKernelMode*) override { return true; }
};

// A sensor of hardware that is not there: its update finds nothing to read.
template <typename Base>
class Absent : public Fixed<Base> {
public:
    // Updating in the constructor with a failing Read makes the sensor report no reading from the
    // start, not the fixed 0.
    explicit Absent(int kind) : Fixed<Base>(kind, 0) { this->Update(nullptr); }
    bool Read(IKernelMode*) override { return false; }
};

// The three trip queries always answer false, so only the fixed value matters.
class FixedTemperature : public Fixed<SensorTemperature> {
public:
    using Fixed<SensorTemperature>::Fixed;
    bool IsThrottling() override { return false; }
    bool IsCritical() override { return false; }
    bool HasWarning() override { return false; }
};

class FixedBus : public SystemBusProvider {
public:
    // busClock is set directly, and the empty Update keeps it from being overwritten.
    FixedBus(float mhz, IKernelMode* kernel) : SystemBusProvider(true, false, kernel) { busClock = mhz; }
    void Update(const std::shared_ptr<CpuHardwareProvider>&) override {}
};

// A package whose cores hold one thread each with the given clock and multiplier.
class ClockedPackage : public CpuPackage {
public:
    struct Core {
        int64_t clock;
        int64_t ratio;
    };
    // Each spec entry becomes a core block holding one thread, child 0, with fixed clock and
    // multiplier sensors. A bus provider is attached only for a positive busMhz, so the default
    // leaves the package without one.
    ClockedPackage(FakeKernelMode* kernel, std::vector<Core> spec, float busMhz = 0.0f)
        : CpuPackage(0, "package", nullptr, false, kernel) {
        for (const auto& c : spec) {
            auto core = std::make_shared<Block<Thread>>();
            Thread& thread = core->GetOrCreateChild(0);
            thread.frequencySensor = std::make_shared<Fixed<SensorFrequency>>(SensorKind::FrequencyCore, c.clock);
            thread.ratioSensor = std::make_shared<Fixed<SensorRatio>>(SensorKind::RatioCore, c.ratio);
            cores.push_back(core);
        }
        if (busMhz > 0) busProvider = std::make_shared<FixedBus>(busMhz, kernel);
    }
    // The no-op overrides keep the package from replacing the fixed sensors the tests attach.
    void Update(IKernelMode*) override {}
    std::string FormatName(const std::string& brand) override { return brand; }
    int BuildTopology() override { return 0; }
    void CreateSensors(IKernelMode*) override {}
};

// Uncore is package minus cores minus graphics, clamped at zero. 35000 − 20000 = 15000, and 35000
// − 20000 − 18000 = −3000 becomes 0. Graphics and DRAM without a sensor, and every value of a bare
// package, are −1.
TEST(LegacyPowerReport, UncoreIsWhatThePackageLeavesNeverBelowZero) {
    struct Case {
        const char* what;
        bool graphics;
        int64_t graphicsMw;
        int64_t uncore;
    } cases[] = {{"no iGPU plane", false, 0, 15000}, {"iGPU takes more than is left", true, 18000, 0}};
    for (const auto& c : cases) {
        FakeKernelMode kernel;
        ClockedPackage package(&kernel, {});
        package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerPackage, 35000));
        package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerCores, 20000));
        if (c.graphics) package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerGraphics, c.graphicsMw));
        LegacyPowerReportProvider power(&package);
        EXPECT_TRUE(power.HasPower()) << c.what;
        EXPECT_EQ(power.GetUncorePower(), c.uncore) << c.what;
        EXPECT_EQ(power.GetGraphicsPower(), c.graphics ? c.graphicsMw : -1) << c.what;
        EXPECT_EQ(power.GetDramPower(), -1) << c.what;
    }
    FakeKernelMode kernel;
    ClockedPackage bare(&kernel, {});
    LegacyPowerReportProvider none(&bare);
    EXPECT_FALSE(none.HasPower());
    EXPECT_EQ(none.GetPackagePower(), -1);
    EXPECT_EQ(none.GetUncorePower(), -1);
}

// The die's load is the mean of its cores: (12000 + 3000) / 2 = 7500. The per-core loads are
// formatted into one bracketed text.
TEST(AmdK10TempLoad, ADieLineHasTheDiesSensorLoadAndItsCoresLoads) {
    AmdDie die;
    die.temperatureSensor = std::make_shared<FixedTemperature>(3, 51000);
    die.GetOrCreateChild(0).GetOrCreateChild(0).utilization = 12000;
    die.GetOrCreateChild(1).GetOrCreateChild(0).utilization = 3000;
    AmdK10TempLoadProvider line(&die);
    EXPECT_EQ(line.GetTemperatureSensor(), die.temperatureSensor.get());
    EXPECT_TRUE(line.HasLoad());
    EXPECT_EQ(line.GetLoadSource(), &die);
    EXPECT_EQ(line.GetLoadSource()->GetUtilization(), 7500);
    EXPECT_FALSE(line.HasNestedLines());
    EXPECT_EQ(line.GetLabel(), "");
    EXPECT_TRUE(line.HasThreadLoads());
    EXPECT_EQ(line.GetThreadLoadsText(), "[  12% ,  3%  ]");

    // A line of one sensor has no load.
    AmdK10TempLoadProvider single(die.temperatureSensor.get());
    EXPECT_EQ(single.GetTemperatureSensor(), die.temperatureSensor.get());
    EXPECT_FALSE(single.HasLoad());
    EXPECT_EQ(single.GetLoadSource(), nullptr);
    EXPECT_EQ(single.GetThreadLoadsText(), "");
}

// Cores are the sum of all PowerCores sensors, and uncore is package minus that sum, clamped at
// zero. 40000 − 22000 = 18000, and 40000 − 45000 becomes 0. Without core sensors or without a
// package sensor, uncore is −1, yet HasPower stays true. The PowerOther plane never enters any
// value.
TEST(ZenPowerReport, CoresAreTheSumOfTheCoreSensorsAndUncoreWhatThePackageLeaves) {
    struct Case {
        const char* what;
        bool package;
        std::vector<int64_t> cores;
        int64_t coresPower;
        int64_t uncore;
    } cases[] = {
        {"two cores below the package", true, {10000, 12000}, 22000, 18000},
        {"cores that take the whole package", true, {20000, 20000}, 40000, 0},
        {"cores above the package", true, {25000, 20000}, 45000, 0},
        {"one milliwatt left", true, {39999}, 39999, 1},
        {"no per-core sensors", true, {}, -1, -1},
        {"no package sensor", false, {10000, 12000}, 22000, -1},
    };
    for (const auto& c : cases) {
        FakeKernelMode kernel;
        ClockedPackage package(&kernel, {});
        if (c.package) package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerPackage, 40000));
        for (int64_t mw : c.cores) package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerCores, mw));
        // A plane the Zen line does not show.
        package.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerOther, 99000));
        AmdZenPowerReportProvider power(&package);
        EXPECT_TRUE(power.HasPower()) << c.what;
        EXPECT_EQ(power.GetPackagePower(), c.package ? 40000 : -1) << c.what;
        EXPECT_EQ(power.GetCoresPower(), c.coresPower) << c.what;
        EXPECT_EQ(power.GetUncorePower(), c.uncore) << c.what;
        EXPECT_EQ(power.GetGraphicsPower(), -1) << c.what;
        EXPECT_EQ(power.GetDramPower(), -1) << c.what;
    }
    FakeKernelMode kernel;
    ClockedPackage bare(&kernel, {});
    EXPECT_FALSE(AmdZenPowerReportProvider(&bare).HasPower());
}

// A sensor with no reading is reported as −1, and any value computed from it is −1 too. The legacy
// uncore fails with the package, while the Zen cores sum fails when one core is missing.
TEST(PowerReport, ASensorWithoutAReadingIsMissingAndSoIsWhatIsDerivedFromIt) {
    FakeKernelMode kernel;
    ClockedPackage legacy(&kernel, {});
    legacy.AddInfoField(std::make_shared<Absent<SensorPower>>(SensorKind::PowerPackage));
    legacy.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerCores, 20000));
    LegacyPowerReportProvider legacyLine(&legacy);
    EXPECT_EQ(legacyLine.GetPackagePower(), -1);
    EXPECT_EQ(legacyLine.GetCoresPower(), 20000);
    EXPECT_EQ(legacyLine.GetUncorePower(), -1);

    ClockedPackage zen(&kernel, {});
    zen.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerPackage, 40000));
    zen.AddInfoField(std::make_shared<Fixed<SensorPower>>(SensorKind::PowerCores, 10000));
    zen.AddInfoField(std::make_shared<Absent<SensorPower>>(SensorKind::PowerCores));
    AmdZenPowerReportProvider zenLine(&zen);
    EXPECT_EQ(zenLine.GetPackagePower(), 40000);
    EXPECT_EQ(zenLine.GetCoresPower(), -1);  // a sum without one core is not the cores' power
    EXPECT_EQ(zenLine.GetUncorePower(), -1);
}

// The package answer, index −1, is the highest VoltageCore reading, 1250000. The sensor of kind
// VoltageCore + 5 does not raise it. An out-of-range core index or package index returns 0, and an
// empty package list has no data.
TEST(CoreVid, PackageAnswerIsTheHighestCoreAndOutOfRangeIsZero) {
    FakeKernelMode kernel;
    auto package = std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{});
    for (int64_t uv : {1100000, 1250000, 1200000}) {
        package->AddInfoField(std::make_shared<Fixed<SensorVoltage>>(SensorKind::VoltageCore, uv));
    }
    package->AddInfoField(std::make_shared<Fixed<SensorVoltage>>(SensorKind::VoltageCore + 5, 1900000));
    GenericCoreVidProvider vid({package});
    EXPECT_TRUE(vid.HasData());
    EXPECT_EQ(vid.GetVid(0, -1), 1250000);
    EXPECT_EQ(vid.GetVid(0, 1), 1250000);
    EXPECT_EQ(vid.GetVid(0, 3), 0);
    EXPECT_EQ(vid.GetVid(1, -1), 0);
    EXPECT_FALSE(GenericCoreVidProvider({}).HasData());
}

// The package answer takes the fastest thread's clock together with that thread's own multiplier.
// The 99.98 MHz bus becomes 99980 thousandths. With equal clocks the first thread wins, and
// without a bus provider the bus is 0.
TEST(CoreFrequency, FastestThreadKeepsItsOwnMultiplierAndBusIsTruncatedThousandths) {
    FakeKernelMode kernel;
    std::vector<std::shared_ptr<CpuPackage>> packages = {
        std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{{3600000, 36000}, {3800000, 38000}},
                                         99.98f)};
    GenericCoreFrequencyProvider frequency(&packages);
    FrequencyInfo info = frequency.GetFrequencyInfo(0, -1);
    EXPECT_EQ(info.frequency, 3800000);
    EXPECT_EQ(info.ratio, 38000);
    EXPECT_EQ(info.bus, 99980);
    info = frequency.GetFrequencyInfo(0, 0);
    EXPECT_EQ(info.frequency, 3600000);
    EXPECT_EQ(info.ratio, 36000);
    EXPECT_FALSE(frequency.HasEffectiveClock());

    std::vector<std::shared_ptr<CpuPackage>> equal = {
        std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{{3600000, 36000}, {3600000, 18000}})};
    GenericCoreFrequencyProvider tie(&equal);
    EXPECT_EQ(tie.GetFrequencyInfo(0, -1).ratio, 36000);  // the first of equal clocks
    EXPECT_EQ(tie.GetFrequencyInfo(0, -1).bus, 0);        // no bus provider
}

// When the thread's sensors have no reading, the clock falls back to the measured value passed to
// the constructor, and the multiplier is 0. A measured value of 0 leaves no clock at all.
TEST(CoreFrequency, WithoutAMultiplierClockThePackageHasTheMeasuredClockOrNone) {
    FakeKernelMode kernel;
    auto package = std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{{0, 0}}, 100.0f);
    Thread& thread = *package->GetCores()[0]->children[0];
    thread.frequencySensor = std::make_shared<Absent<SensorFrequency>>(SensorKind::FrequencyCore);
    thread.ratioSensor = std::make_shared<Absent<SensorRatio>>(SensorKind::RatioCore);
    std::vector<std::shared_ptr<CpuPackage>> packages = {package};
    struct Case {
        int64_t measured;
        int64_t frequency;
    } cases[] = {{2800120, 2800120}, {0, 0}};
    for (const auto& c : cases) {
        GenericCoreFrequencyProvider frequency(&packages, c.measured);
        const FrequencyInfo info = frequency.GetFrequencyInfo(0, -1);
        EXPECT_EQ(info.frequency, c.frequency) << c.measured;
        EXPECT_EQ(info.ratio, 0) << c.measured;
    }
    // A clock from a multiplier wins over the measured one.
    std::vector<std::shared_ptr<CpuPackage>> clocked = {
        std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{{3600000, 36000}}, 100.0f)};
    EXPECT_EQ(GenericCoreFrequencyProvider(&clocked, 2800120).GetFrequencyInfo(0, -1).frequency, 3600000);
}

// A core voltage sensor without a reading still counts as data, but answers 0 for both the package
// and core 0.
TEST(CoreVid, ASensorWithoutAReadingCountsAsNoVoltage) {
    FakeKernelMode kernel;
    auto package = std::make_shared<ClockedPackage>(&kernel, std::vector<ClockedPackage::Core>{});
    package->AddInfoField(std::make_shared<Absent<SensorVoltage>>(SensorKind::VoltageCore));
    GenericCoreVidProvider vid({package});
    EXPECT_TRUE(vid.HasData());
    EXPECT_EQ(vid.GetVid(0, -1), 0);
    EXPECT_EQ(vid.GetVid(0, 0), 0);
}

}  // namespace
