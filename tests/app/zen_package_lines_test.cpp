// The lines of a Zen package box over hand-built CCDs: what the CCD and sensor providers
// answer, the nested core lines under a CCD whose cores read the PM table, and the box's line
// order and height, drawn on an 80-column pseudo-terminal.
#include "amd/amd_blocks.h"
#include "amd/amd_zen_package.h"
#include "amd/amd_zen_pm_sensors.h"
#include "amd/pm_table_info.h"
#include "amd_pm/pm_table_bytes.h"
#include "app/amd_zen_temp_load_provider.h"
#include "app/ncurses_amd_zen_cpu_package_element.h"
#include "model/sensor_kinds.h"
#include "support/fake_kernel_mode.h"
#include "support/pty_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class FixedTemperature : public SensorTemperature {
public:
    FixedTemperature(std::string name, int kind, int64_t v) : SensorTemperature(std::move(name), kind) { value = v; }
    bool Read(IKernelMode*) override { return true; }
    bool IsThrottling() override { return false; }
    bool IsCritical() override { return false; }
    bool HasWarning() override { return false; }
};

constexpr int kTdie = 2, kTctl = 3, kTccd = 4;

// A Vermeer table whose slots 0-7 read 50 + slot degrees.
std::shared_ptr<PmTableInfo> PmTable() {
    std::vector<std::pair<uint32_t, float>> temperatures;
    for (uint32_t slot = 0; slot < 8; ++slot) temperatures.push_back({0xCC + slot, 50.0f + slot});
    auto table = std::make_shared<PmTableInfo>(0, 0);
    table->Store(PmTableBytes(0x380805, Entries(572, temperatures)).Buffer());
    return table;
}

// A CCD of complexes of two-thread cores, with loads of 10%, 20%, ... per core. Each thread
// reads the CCD's sensor, or, with a table, its core's PM temperature.
struct HandBuiltCcd {
    std::shared_ptr<AmdCcd> ccd = std::make_shared<AmdCcd>();
    std::vector<std::shared_ptr<SensorTemperature>> coreSensors;

    HandBuiltCcd(int ccdNumber, std::vector<int> complexes, int coresPerComplex,
                 const std::shared_ptr<PmTableInfo>& table) {
        ccd->temperatureSensor =
            std::make_shared<FixedTemperature>("Tccd #" + std::to_string(ccdNumber) + " Temperature", kTccd, 60000);
        int core = 0;
        for (int complex : complexes) {
            for (int c = 0; c < coresPerComplex; ++c, ++core) {
                AmdZenCore& zenCore = ccd->GetOrCreateChild(complex).GetOrCreateChild(core);
                std::shared_ptr<SensorTemperature> sensor = ccd->temperatureSensor;
                if (table) {
                    sensor = AmdZenPmTempSensor::ForCore(ccdNumber * 8 + core, ccdNumber * 8 + core, table);
                    sensor->Update(nullptr);
                    coreSensors.push_back(sensor);
                }
                for (int t = 0; t < 2; ++t) {
                    Thread& thread = zenCore.GetOrCreateChild(t);
                    thread.info.location.complex = static_cast<uint8_t>(complex);
                    thread.utilization = 10000 * (core + 1);
                    thread.temperatureSensor = sensor;
                }
            }
        }
    }
};

TEST(ZenTempLoadProvider, ACcdWhoseCoresReadThePmTableHeadsNestedLinesWithoutLoad) {
    HandBuiltCcd built(0, {0}, 2, PmTable());
    AmdZenTempLoadProvider provider(built.ccd.get());
    EXPECT_TRUE(provider.HasNestedLines());
    EXPECT_FALSE(provider.HasLoad());
    EXPECT_EQ(provider.GetLoadSource(), nullptr);
    EXPECT_FALSE(provider.HasThreadLoads());
    EXPECT_EQ(provider.GetThreadLoadsText(), "");
    EXPECT_EQ(provider.GetTemperatureSensor(), built.ccd->temperatureSensor.get());
    EXPECT_EQ(provider.GetLabel(), "");
}

TEST(ZenTempLoadProvider, ACcdWithOnlyItsOwnSensorIsOneLineWithTheCcdsLoad) {
    HandBuiltCcd built(1, {0, 1}, 2, nullptr);
    AmdZenTempLoadProvider provider(built.ccd.get());
    EXPECT_FALSE(provider.HasNestedLines());
    EXPECT_TRUE(provider.HasLoad());
    EXPECT_EQ(provider.GetLoadSource(), built.ccd.get());
    EXPECT_EQ(provider.GetLoadSource()->GetUtilization(), 25000);
    EXPECT_TRUE(provider.HasThreadLoads());
    // Each load as its cell text (" 10% "), the complexes one per line.
    EXPECT_EQ(provider.GetThreadLoadsText(), "CCX #0: [  10% ,  20%  ]\nCCX #1: [  30% ,  40%  ]");
}

TEST(ZenTempLoadProvider, ASensorLineHasNoLoadAndNoNestedLines) {
    FixedTemperature tdie("Tdie Temperature", kTdie, 45000);
    AmdZenTempLoadProvider provider(&tdie);
    EXPECT_EQ(provider.GetTemperatureSensor(), &tdie);
    EXPECT_FALSE(provider.HasNestedLines());
    EXPECT_FALSE(provider.HasLoad());
    EXPECT_EQ(provider.GetLoadSource(), nullptr);

    AmdZenTempLoadProvider empty(static_cast<AmdCcd*>(nullptr));
    EXPECT_EQ(empty.GetTemperatureSensor(), nullptr);
    EXPECT_FALSE(empty.HasLoad());
    EXPECT_FALSE(empty.HasNestedLines());
}

// A Zen package without hardware behind it; the box is laid out over CCDs built by the test.
class ZenBox : public NcursesAmdZenCpuPackageElement {
public:
    using NcursesAmdZenCpuPackageElement::NcursesAmdZenCpuPackageElement;
    int LayoutOver(int row, const Block<AmdCcd>& ccds) { return LayoutZen(row, ccds); }
};

class ZenLinesOnPty : public OnPty {
protected:
    void SetUp() override {
        OnPty::SetUp();
        id_.family = 0x19;
        id_.model = 0x21;
        id_.vendor = "AuthenticAMD";
        id_.brand = "AMD Ryzen 9 5900X 12-Core Processor";
        package_ = std::make_shared<AmdZenPackage>(0, &id_, std::vector<AmdNodeRecord>{}, &kernel_);
    }

    bool HasLoad(int row) { return At(row, 68, 12).find('%') != std::string::npos; }
    bool IsBorder(int row) { return At(row, 0, 2) == "mq" || At(row, 0, 2) == "+-" || At(row, 1, 1) != " "; }

    FakeKernelMode kernel_;
    CpuIdentification id_;
    std::shared_ptr<AmdZenPackage> package_;
};

Block<AmdCcd> CcdsOf(std::initializer_list<const HandBuiltCcd*> built) {
    Block<AmdCcd> ccds;
    int key = 0;
    for (const HandBuiltCcd* ccd : built) ccds.children[key++] = ccd->ccd;
    return ccds;
}

TEST_F(ZenLinesOnPty, NestedCoreLinesAreIndentedAndCarryTheLoad) {
    HandBuiltCcd built(0, {0, 1}, 2, PmTable());
    NcursesAmdZenTempLoadElement line(Window(), std::make_shared<AmdZenTempLoadProvider>(built.ccd.get()),
                                      NcursesAmdZenTempLoadElement::kTopLevel);
    EXPECT_EQ(line.Layout(5), 5);
    ASSERT_EQ(line.GetNested().size(), 4u);
    line.Draw();
    ExpectTexts({
        {5, 1, "Tccd #0 Tem:"},
        {5, 13, " 60C "},
    });
    EXPECT_FALSE(HasLoad(5));
    for (int core = 0; core < 4; ++core) {
        EXPECT_EQ(At(6 + core, 1, 12), "  Core #" + std::to_string(core) + " T:");
        EXPECT_EQ(At(6 + core, 13, 5), " " + std::to_string(50 + core) + "C ");
        EXPECT_EQ(At(6 + core, 68, 5), " " + std::to_string(10 * (core + 1)) + "% ");
    }
    line.Scroll(-2);
    EXPECT_EQ(line.GetNested().back()->GetScrollOffset(), -2);
}

TEST_F(ZenLinesOnPty, TdieFirstThenEveryCcdWithItsCores) {
    auto table = PmTable();
    HandBuiltCcd ccd0(0, {0}, 2, table), ccd1(1, {0}, 2, table);
    const Block<AmdCcd> ccds = CcdsOf({&ccd0, &ccd1});
    package_->AddInfoField(ccd0.ccd->temperatureSensor);
    package_->AddInfoField(ccd1.ccd->temperatureSensor);
    package_->AddInfoField(std::make_shared<FixedTemperature>("Tdie Temperature", kTdie, 45000));
    for (const auto& built : {&ccd0, &ccd1}) {
        for (const auto& sensor : built->coreSensors) package_->AddInfoField(sensor);
    }
    ZenBox box(Window(), 0, package_);
    // Frame, header, Tdie, two CCD lines with two core lines each, frame.
    EXPECT_EQ(box.LayoutOver(2, ccds), 10);
    box.Draw();
    ExpectTexts({
        {2, 1, "Processor #0: Temperature Readings"},
        {3, 32, " Min."},
        {4, 1, "Tdie Temper:"},
        {5, 1, "Tccd #0 Tem:"},
        {6, 1, "  Core #0 T:"},
        {7, 1, "  Core #1 T:"},
        {8, 1, "Tccd #1 Tem:"},
        {10, 1, "  Core #9 T:"},
    });
    EXPECT_TRUE(IsBorder(11)) << At(11, 0, 20);
}

TEST_F(ZenLinesOnPty, ACcdWithoutASensorOfItsOwnStillGetsItsRowInsideTheFrame) {
    // Two CCDs, only the first with a CCD register: three lines below the header.
    HandBuiltCcd ccd0(0, {0}, 2, nullptr), ccd1(1, {0}, 2, nullptr);
    ccd1.ccd->temperatureSensor.reset();
    const Block<AmdCcd> ccds = CcdsOf({&ccd0, &ccd1});
    package_->AddInfoField(ccd0.ccd->temperatureSensor);
    package_->AddInfoField(std::make_shared<FixedTemperature>("Tdie Temperature", kTdie, 45000));
    ZenBox box(Window(), 0, package_);
    EXPECT_EQ(box.LayoutOver(0, ccds), 6);
    box.Draw();
    ExpectTexts({
        {2, 1, "Tdie Temper:"},
        {3, 1, "Tccd #0 Tem:"},
    });
    EXPECT_TRUE(HasLoad(3));
    EXPECT_TRUE(HasLoad(4));  // the second CCD: its load alone
    EXPECT_EQ(At(4, 1, 12), "            ");
    EXPECT_TRUE(IsBorder(5)) << At(5, 0, 20);
}

TEST_F(ZenLinesOnPty, ACcdWithNeitherSensorNorLoadTakesNoRowAndItsCoresFollowTheLineAbove) {
    // The CCD registers are absent: the node's Tdie stands in the first CCD; the second CCD has
    // no sensor and its cores read the PM table (so the CCD line carries no load either).
    auto table = PmTable();
    HandBuiltCcd ccd0(0, {0}, 2, table), ccd1(1, {0}, 2, table);
    ccd0.ccd->temperatureSensor = std::make_shared<FixedTemperature>("Tdie #0 Temperature", kTdie, 45000);
    ccd1.ccd->temperatureSensor.reset();
    const Block<AmdCcd> ccds = CcdsOf({&ccd0, &ccd1});
    package_->AddInfoField(ccd0.ccd->temperatureSensor);
    ZenBox box(Window(), 0, package_);
    // Frame, header, Tdie with two core lines, the second CCD's two core lines, frame.
    EXPECT_EQ(box.LayoutOver(0, ccds), 8);
    box.Draw();
    ExpectTexts({
        {2, 1, "Tdie #0 Tem:"},
        {3, 1, "  Core #0 T:"},
        {4, 1, "  Core #1 T:"},
        {5, 1, "  Core #8 T:"},
        {6, 1, "  Core #9 T:"},
    });
    EXPECT_TRUE(IsBorder(7)) << At(7, 0, 20);
}

TEST_F(ZenLinesOnPty, NodeSensorsGiveTheDieLineWithLoadAndItsTctlBelowIt) {
    // No CCD registers (first Zen): the node's Tdie stands in the CCD, its Tctl beside it.
    HandBuiltCcd node(0, {0, 1}, 2, nullptr);
    node.ccd->temperatureSensor = std::make_shared<FixedTemperature>("Tdie #0 Temperature", kTdie, 40000);
    node.ccd->secondaryTemperatureSensor = std::make_shared<FixedTemperature>("Tctl #0 Temperature", kTctl, 60000);
    const Block<AmdCcd> ccds = CcdsOf({&node});
    package_->AddInfoField(node.ccd->temperatureSensor);
    package_->AddInfoField(node.ccd->secondaryTemperatureSensor);
    package_->AddInfoField(std::make_shared<FixedTemperature>("unused", kTctl, 1));  // not a line: no CCD temps
    class Power : public SensorPower {
    public:
        Power(int kind, int64_t v) : SensorPower("power", kind) { value = v; }
        bool Read(IKernelMode*) override { return true; }
    };
    package_->AddInfoField(std::make_shared<Power>(SensorKind::PowerPackage, 40000));
    package_->AddInfoField(std::make_shared<Power>(SensorKind::PowerCores, 15000));
    ZenBox box(Window(), 0, package_);
    // Frame, power, header, Tdie with load, Tctl, frame.
    EXPECT_EQ(box.LayoutOver(0, ccds), 6);
    box.Draw();
    ExpectTexts({
        {1, 1, "Power      :"},
        {1, 13, " 40.0W "},
        {1, 32, " 15.0W "},
        {1, 56, " 25.0W "},
        {2, 32, " Min."},
        {3, 1, "Tdie #0 Tem:"},
        {3, 68, " 25% "},
        {4, 1, "Tctl #0 Tem:"},
    });
    EXPECT_FALSE(HasLoad(4));
    EXPECT_TRUE(IsBorder(5)) << At(5, 0, 20);
}

}  // namespace
