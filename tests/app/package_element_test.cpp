// Package boxes and the information box drawn on an 80-column pseudo-terminal.
#include "app/ncurses_cpu_information_element.h"
#include "app/ncurses_colors.h"
#include "app/ncurses_cpu_package_element.h"
#include "model/cpu_package.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"
#include "support/fake_kernel_mode.h"
#include "support/pty_test.h"

#include <gtest/gtest.h>

namespace {

// A temperature sensor whose read result and state flags are set by the test; Read never touches
// `value`, so whatever Set wrote is what the box sees.
class ScriptedTemperature : public SensorTemperature {
public:
    explicit ScriptedTemperature(std::string name) : SensorTemperature(std::move(name), SensorKind::TemperatureCore) {}
    bool Read(IKernelMode*) override { return reads; }
    bool IsThrottling() override { return throttling; }
    bool IsCritical() override { return critical; }
    bool HasWarning() override { return warning; }
    // Values are thousandths of a degree: 45000 shows as " 45C ".
    void Set(int64_t v) { value = v; }
    bool reads = true;  // what the hardware gives: false for an absent sensor
    bool throttling = false;
    bool critical = false;
    bool warning = false;
};

// A power sensor of the given kind with a fixed value in thousandths of a watt, so 35000 shows as
// " 35.0W ".
class ScriptedPower : public SensorPower {
public:
    ScriptedPower(int kind, int64_t v) : SensorPower("power", kind) { value = v; }
    bool Read(IKernelMode*) override { return true; }
};

// A value property whose GetValue returns the thousandths unchanged, while ToString drops them by
// integer division (95000 gives "95").
class FixedValueProperty : public ValueProperty {
public:
    FixedValueProperty(int id, int64_t v) : ValueProperty("limit", &InfoFieldType::Miscellaneous, id), v_(v) {}
    std::string ToString() override { return std::to_string(v_ / 1000); }
    bool IsAvailable() override { return true; }
    int64_t GetValue() override { return v_; }

private:
    int64_t v_;
};

// A text property that is always available and shows its text as given.
class TextProperty : public Property {
public:
    TextProperty(int id, std::string text) : Property("text", &InfoFieldType::Miscellaneous, id), text_(std::move(text)) {}
    std::string ToString() override { return text_; }
    bool IsAvailable() override { return true; }

private:
    std::string text_;
};

// A package with one single-thread core per temperature sensor.
class ScriptedPackage : public CpuPackage {
public:
    // Core c gets one thread holding its own sensor and a load of 25000 * c, so the four cores
    // show 0%, 25%, 50% and 75%; each sensor is also added as an information field.
    ScriptedPackage(FakeKernelMode* kernel, int coreCount) : CpuPackage(0, "package", nullptr, false, kernel) {
        for (int c = 0; c < coreCount; ++c) {
            auto sensor = std::make_shared<ScriptedTemperature>("Core #" + std::to_string(c) + " Temperature");
            auto core = std::make_shared<Block<Thread>>();
            core->GetOrCreateChild(0).temperatureSensor = sensor;
            core->children[0]->utilization = 25000 * c;
            cores.push_back(core);
            AddInfoField(sensor);
            temperatures.push_back(sensor);
        }
    }
    // The hardware hooks do nothing, so only the test changes what the package holds.
    void Update(IKernelMode*) override {}
    std::string FormatName(const std::string& brand) override { return brand; }
    int BuildTopology() override { return 0; }
    void CreateSensors(IKernelMode*) override {}

    std::vector<std::shared_ptr<ScriptedTemperature>> temperatures;
};

// Each test builds its packages with this fixture's kernel object and draws on the fixture's
// pseudo-terminal window.
class DisplayOnPty : public OnPty {
protected:
    FakeKernelMode kernel_;
};

// Laid out at row 3, the box spans rows 3 to 9: title, column header, one row per core, bottom
// border; row 10 stays blank.
TEST_F(DisplayOnPty, FourCoreBoxWithoutPowerHasSevenRowsAndColumnsAt32To68) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 4);
    NcursesLegacyCpuPackageElement box(Window(), 0, package);
    EXPECT_EQ(box.Layout(3), 7);
    box.Draw();
    EXPECT_EQ(At(3, 1, 34), "Processor #0: Temperature Readings");
    EXPECT_EQ(At(4, 32, 5), " Min.");
    EXPECT_EQ(At(4, 44, 5), " Max.");
    EXPECT_EQ(At(4, 56, 5), " Avg.");
    EXPECT_EQ(At(4, 68, 5), " Load");
    EXPECT_EQ(At(5, 1, 12), "Core #0 Tem:");
    EXPECT_EQ(At(8, 1, 12), "Core #3 Tem:");
    // Core 3 has a load of 75000, shown as 75%.
    EXPECT_EQ(At(8, 68, 5), " 75% ");
    EXPECT_NE(Row(9).find_first_not_of(" "), std::string::npos);  // bottom border
    EXPECT_EQ(At(10, 0, 1), " ");
}

TEST_F(DisplayOnPty, PowerLineSitsAboveTheHeader) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 4);
    package->AddInfoField(std::make_shared<ScriptedPower>(SensorKind::PowerPackage, 35000));
    package->AddInfoField(std::make_shared<ScriptedPower>(SensorKind::PowerCores, 20000));
    NcursesLegacyCpuPackageElement box(Window(), 1, package);
    EXPECT_EQ(box.Layout(0), 8);
    box.Draw();
    EXPECT_EQ(At(1, 1, 12), "Power      :");
    EXPECT_EQ(At(1, 13, 7), " 35.0W ");
    EXPECT_EQ(At(1, 32, 7), " 20.0W ");
    EXPECT_EQ(At(1, 44, 4), " N/A");  // no graphics plane
    EXPECT_EQ(At(1, 56, 7), " 15.0W ");
    EXPECT_EQ(At(2, 32, 5), " Min.");
    EXPECT_EQ(At(3, 1, 12), "Core #0 Tem:");
}

// After readings of 40, 50 and 45 degrees the line shows the current 45, minimum 40, maximum 50
// and average (40 + 50 + 45) / 3 = 45.
TEST_F(DisplayOnPty, RunningStatisticsOfALine) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 1);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    for (int64_t t : {40000, 50000, 45000}) {
        package->temperatures[0]->Set(t);
        box.Refresh();
    }
    EXPECT_EQ(At(2, 13, 5), " 45C ");
    EXPECT_EQ(At(2, 32, 5), " 40C ");
    EXPECT_EQ(At(2, 44, 5), " 50C ");
    EXPECT_EQ(At(2, 56, 5), " 45C ");
}

// Only the current value is coloured: red with a "(!)" marker when critical, yellow with no marker
// when throttling.
TEST_F(DisplayOnPty, CriticalCoreIsRedWithMarkerAndThrottlingCoreYellowWithout) {
    if (!has_colors()) GTEST_SKIP() << "terminal without colours";
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 2);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    package->temperatures[0]->Set(100000);
    package->temperatures[0]->critical = true;
    package->temperatures[1]->Set(95000);
    package->temperatures[1]->throttling = true;
    box.Draw();
    EXPECT_EQ(At(2, 13, 10), " 100C (!) ");
    EXPECT_EQ(screen_->PairAt(2, 14), NcursesColors::Instance()->GetPair(COLOR_RED));
    EXPECT_EQ(At(3, 13, 6), " 95C  ");
    EXPECT_EQ(screen_->PairAt(3, 14), NcursesColors::Instance()->GetPair(COLOR_YELLOW));
    EXPECT_EQ(screen_->PairAt(3, 33), 0);  // statistics are not coloured
}

// Each refresh rewrites a field over its whole width, so a shorter text leaves nothing of the
// longer one before it.
TEST_F(DisplayOnPty, ShorterValuesOverwriteLongerOnesWhole) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 2);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    package->temperatures[0]->Set(100000);
    package->temperatures[0]->critical = true;
    package->GetCores()[1]->children[0]->utilization = 100000;
    box.Refresh();
    package->temperatures[0]->Set(97000);
    package->temperatures[0]->critical = false;
    package->GetCores()[1]->children[0]->utilization = 8000;
    box.Refresh();
    EXPECT_EQ(At(2, 13, 19), " 97C               ");  // no "(!)" left behind
    EXPECT_EQ(At(3, 68, 11), " 8%        ");           // no "%" left behind
}

// A refresh with nothing changed keeps what is shown, while a change of state alone, with the same
// value, still rewrites the field.
TEST_F(DisplayOnPty, UnchangedValuesStayAndComeBackAfterAFullRedraw) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 2);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    package->temperatures[0]->Set(60000);
    box.Refresh();
    box.Refresh();  // nothing changed: the fields keep what they show
    EXPECT_EQ(At(2, 13, 6), " 60C  ");
    EXPECT_EQ(At(2, 32, 5), " 60C ");
    EXPECT_EQ(At(3, 68, 5), " 25% ");
    // The same temperature turning critical gets its marker although the value did not change.
    package->temperatures[0]->critical = true;
    box.Refresh();
    EXPECT_EQ(At(2, 13, 9), " 60C (!) ");
    // A full redraw erases the window first: every value is written again.
    werase(Window());
    box.Draw();
    EXPECT_EQ(At(2, 13, 9), " 60C (!) ");
    EXPECT_EQ(At(2, 44, 5), " 60C ");
    EXPECT_EQ(At(3, 68, 5), " 25% ");
}

// The property's id picks the label: TjMax gives "Tj. Max" and TemperatureLimit gives "TCase Max";
// without either the label area stays blank. The window is erased first because every case draws
// on the same window.
TEST_F(DisplayOnPty, LimitLabelFollowsTheLimitProperty) {
    struct Case {
        int id;
        const char* label;
    } cases[] = {{PropertyId::TjMax, "Tj. Max    : 100C "}, {PropertyId::TemperatureLimit, "TCase Max  : 100C "}};
    for (const auto& c : cases) {
        werase(Window());
        auto package = std::make_shared<ScriptedPackage>(&kernel_, 1);
        package->AddProperty(std::make_shared<FixedValueProperty>(c.id, 100000));
        NcursesCpuPackageElement box(Window(), 0, package);
        box.Layout(0);
        box.Draw();
        EXPECT_EQ(At(1, 1, 18), c.label);
    }
    werase(Window());
    auto bare = std::make_shared<ScriptedPackage>(&kernel_, 1);
    NcursesCpuPackageElement box(Window(), 0, bare);
    box.Layout(0);
    box.Draw();
    EXPECT_EQ(At(1, 1, 12), "            ");
}

// The model is followed by the code name in parentheses; process node and TDP go in the second
// column at 40, with the TDP written to one decimal.
TEST_F(DisplayOnPty, InformationBoxColumns) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 1);
    package->AddProperty(std::make_shared<TextProperty>(PropertyId::ProcessorModel, "Intel Core i7-9700K"));
    package->AddProperty(std::make_shared<TextProperty>(PropertyId::CodeName, "Coffee Lake-S"));
    package->AddProperty(std::make_shared<FixedValueProperty>(PropertyId::ThermalDesignPower, 95000));
    package->AddProperty(std::make_shared<FixedValueProperty>(PropertyId::ProcessNode, 14000));
    std::vector<std::shared_ptr<CpuPackage>> packages = {package};
    NcursesCpuInformationElement info(Window(), packages);
    EXPECT_EQ(info.Layout(0), 8);
    info.Draw();
    EXPECT_EQ(At(0, 1, 21), "Processor Information");
    EXPECT_EQ(At(1, 1, 48), "Model      : Intel Core i7-9700K (Coffee Lake-S)");
    EXPECT_EQ(At(4, 40, 12), "Eff. clock :");
    EXPECT_EQ(At(5, 40, 19), "Lithography: 14 nm ");
    EXPECT_EQ(At(6, 40, 24), "TDP        : 95.0 Watts ");
    // No multiplier gives a clock and none was measured: not available, never 0.00MHz.
    EXPECT_EQ(At(3, 13, 10), " N/A      ");
}

// The clock is given in thousandths of a MHz: 2800120 shows as "2800.12MHz", with the trailing
// zero dropped.
TEST_F(DisplayOnPty, InformationBoxShowsTheClockMeasuredAtStartUpWhenNoMultiplierGivesOne) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 1);
    std::vector<std::shared_ptr<CpuPackage>> packages = {package};
    NcursesCpuInformationElement info(Window(), packages, 2800120);
    info.Layout(0);
    info.Draw();
    EXPECT_EQ(At(3, 13, 13), " 2800.12MHz  ");
}

// Each sensor's Update runs before Refresh, so the box shows the outcome of the last Update rather
// than calling Read itself.
TEST_F(DisplayOnPty, ASensorWithoutAReadingShowsNotAvailableAndKeepsItOutOfTheStatistics) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 2);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    auto& absent = *package->temperatures[0];
    auto& flaky = *package->temperatures[1];
    absent.reads = false;
    flaky.Set(50000);
    flaky.Update(nullptr);
    for (int tick = 0; tick < 2; ++tick) {
        absent.Update(nullptr);
        box.Refresh();
    }
    // Never read: the value and its statistics are not available; the load still is.
    EXPECT_EQ(At(2, 13, 11), " N/A       ");
    EXPECT_EQ(At(2, 32, 7), " N/A   ");
    EXPECT_EQ(At(2, 44, 7), " N/A   ");
    EXPECT_EQ(At(2, 56, 7), " N/A   ");
    EXPECT_EQ(At(2, 68, 4), " 0% ");
    // A sensor whose reading fails shows N/A now; its statistics keep what was read.
    flaky.reads = false;
    // Zeroing the value makes the failed read, not the number, the only reason for N/A.
    flaky.Set(0);
    flaky.Update(nullptr);
    box.Refresh();
    EXPECT_EQ(At(3, 13, 11), " N/A       ");
    EXPECT_EQ(At(3, 32, 5), " 50C ");
    EXPECT_EQ(At(3, 56, 5), " 50C ");
    // And after a full redraw.
    werase(Window());
    box.Draw();
    EXPECT_EQ(At(2, 13, 5), " N/A ");
    EXPECT_EQ(At(2, 56, 5), " N/A ");
    EXPECT_EQ(At(3, 13, 5), " N/A ");
    EXPECT_EQ(At(3, 44, 5), " 50C ");
}

// Scrolling by -2 moves the box up two rows, so core 0, drawn at row 2 when unscrolled, lands on
// row 0 and core 3 on row 3.
TEST_F(DisplayOnPty, ScrolledBoxDrawsOnlyItsVisibleRows) {
    auto package = std::make_shared<ScriptedPackage>(&kernel_, 4);
    NcursesCpuPackageElement box(Window(), 0, package);
    box.Layout(0);
    box.Scroll(-2);
    box.Draw();
    EXPECT_EQ(At(0, 1, 12), "Core #0 Tem:");  // the frame and header rows are above the window
    EXPECT_EQ(At(3, 1, 12), "Core #3 Tem:");
}

}  // namespace
