// The AMD system on the simulated machines from the K5 to family 16h, built through the real
// path (the driver client, the preload library, the driver core and the machine's
// northbridge registers): the package class each family gets, its cores and dies, the
// identification the information box shows, the temperatures per core (K8) or per die
// (K10-style) with their live values, the loads, clocks and voltages. The expected values are
// worked out from the identification tables and the descriptions in sim/machines/.
#include "amd/amd_k10_package.h"
#include "amd/amd_k8_package.h"
#include "amd/amd_legacy_package.h"
#include "amd/amd_system.h"
#include "model/bus_frequency_sensor.h"
#include "model/cpu_identification.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_types.h"
#include "platform/kernel_access.h"
#include "realpath/simulated_machine_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class PackageClass { Legacy, K8, K10 };

struct Expectation {
    const char* machine;
    PackageClass packageClass;
    size_t packages;
    size_t cores;  // per package
    size_t dies;   // per package (K10-style packages)
    std::vector<std::string> temperatures;  // package 0's, in list order
    // The information box: name, code name, revision, platform, process node (nm x 1000), TDP
    // (mW, 0 none), the thermal-control limit and boost multiplier (thousandths, 0 none).
    const char* name;
    const char* codename;
    const char* revision;
    const char* platform;
    int64_t lithography;
    int64_t tdp;
    int64_t htcLimit;
    int64_t boost;
    // The described temperature range of package 0's sensors (degrees); 0, 0 for placeholders.
    double minimum, maximum;
    bool voltages;  // the cores report a voltage
};

const std::vector<std::string> kCoreTemperatures = {"Core #0 Temperature", "Core #1 Temperature"};

const Expectation kMachines[] = {
    // Families below 0Fh: one placeholder temperature per core, never read.
    {"amd-k5", PackageClass::Legacy, 1, 1, 0, {"Core #0 Temperature"}, "AMD-K5(tm) Processor", "5k86", "B",
     "Socket 5 (320 pin) / Socket 7 (321 pin)", 350000, 0, 0, 0, 0, 0, false},
    {"amd-k6-2", PackageClass::Legacy, 1, 1, 0, {"Core #0 Temperature"}, "AMD-K6(tm) 3D processor", "Chomper XT",
     "A0", "Super Socket 7 (321 pin)", 250000, 0, 0, 0, 0, 0, false},
    {"amd-athlon-xp-barton", PackageClass::Legacy, 1, 1, 0, {"Core #0 Temperature"}, "AMD Athlon(tm) XP 3000+",
     "Barton", "A2", "Socket A (453 pin)", 130000, 0, 0, 0, 0, 0, false},
    // K8: a single core reads an unnumbered sensor; two cores select theirs.
    {"amd-athlon64-venice", PackageClass::K8, 1, 1, 0, {"Core Temperature"}, "AMD Athlon 64 3200+", "Venice",
     "DH-E6", "Socket 939", 90000, 0, 0, 0, 36, 47, true},
    {"amd-athlon64-x2-windsor", PackageClass::K8, 1, 2, 0, kCoreTemperatures, "AMD Athlon 64 X2 6000+", "Windsor",
     "JH-F3", "Socket AM2 (940 pin)", 90000, 0, 0, 0, 40, 55, true},
    {"amd-athlon64-x2-windsor-not-ready", PackageClass::K8, 1, 2, 0, kCoreTemperatures, "AMD Athlon 64 X2 6000+",
     "Windsor", "JH-F3", "Socket AM2 (940 pin)", 90000, 0, 0, 0, 40, 55, true},
    {"amd-opteron-2s", PackageClass::K8, 2, 2, 0, kCoreTemperatures, "AMD Opteron 275", "Italy", "JH-E6",
     "Socket 940", 90000, 0, 0, 0, 42, 58, true},
    // Families 10h to 16h: one temperature per node.
    {"amd-phenom-ii-x6", PackageClass::K10, 1, 6, 1, {"Tctl #0 Temperature"}, "AMD Phenom II X6 1090T", "Thuban",
     "PH-E0", "Socket AM3 (941 pin)", 45000, 124785, 70000, 18000, 33, 47, true},
    {"amd-magny-cours", PackageClass::K10, 1, 12, 2, {"Tctl #0 Temperature", "Tctl #1 Temperature"},
     "AMD Opteron 6174", "Magny-Cours", "HY-D1", "Socket G34 (LGA 1974)", 45000, 115019, 71000, 0, 41, 58, true},
    {"amd-turion-x2-ultra", PackageClass::K10, 1, 2, 1, {"Tctl #0 Temperature"}, "AMD Turion X2 Ultra Mobile ZM-80",
     "Griffin", "LG-B1", "Socket S1g2 (638 pin)", 65000, 31919, 75000, 0, 45, 62, true},
    {"amd-llano", PackageClass::K10, 1, 4, 1, {"Tctl #0 Temperature"}, "AMD A8-3850", "Llano", "LN-B0",
     "Socket FM1 (905 pin)", 32000, 100005, 82000, 0, 36, 52, true},
    {"amd-zacate", PackageClass::K10, 1, 2, 1, {"Tctl #0 Temperature"}, "AMD E-350", "Zacate", "ON-B0",
     "Socket FT1 (BGA 413)", 40000, 18000, 79000, 0, 48, 63, true},
    {"amd-zacate-apic-bus", PackageClass::K10, 1, 2, 1, {"Tctl #0 Temperature"}, "AMD E-350", "Zacate", "ON-B0",
     "Socket FT1 (BGA 413)", 40000, 18000, 79000, 0, 48, 63, true},
    // Families 15h: the two cores of a compute unit are the threads of one core.
    {"amd-fx-8350", PackageClass::K10, 1, 4, 1, {"Tctl #0 Temperature"}, "AMD FX-8350", "Vishera", "OR-C0",
     "Socket AM3+ (942 pin)", 32000, 125000, 75000, 21000, 35, 52, true},
    {"amd-kaveri", PackageClass::K10, 1, 2, 1, {"Tctl #0 Temperature"}, "AMD A10-7850K", "Kaveri", "KV-A1",
     "Socket FM2+ (906 pin)", 28000, 95000, 78000, 40000, 32, 49, true},
    {"amd-kabini", PackageClass::K10, 1, 4, 1, {"Tctl #0 Temperature"}, "AMD Athlon 5350", "Kabini", "KB-A1",
     "Socket FS1b (721 pin)", 28000, 25000, 85000, 0, 38, 55, true},
    // Family 15h model 60h: the SMU node's thermal block.
    {"carrizo-laptop", PackageClass::K10, 1, 2, 1, {"Tctl Temperature"}, "AMD A10-8700P", "Carrizo", "CZ-A1",
     "Socket FP4 (BGA 968)", 28000, 15000, 90000, 32000, 42, 82, true},
};

const Expectation* CurrentMachine() {
    const std::string name = SimulatedMachineName();
    for (const Expectation& m : kMachines) {
        if (name == m.machine) return &m;
    }
    return nullptr;
}

std::vector<std::string> NamesOf(CpuPackage& package, const InfoFieldType& type) {
    std::vector<std::string> names;
    for (const auto& field : package.GetInfoFields(type)) names.push_back(field->GetName());
    return names;
}

std::vector<SensorTemperature*> TemperaturesOf(CpuPackage& package) {
    std::vector<SensorTemperature*> sensors;
    for (const auto& field : package.GetInfoFields(InfoFieldType::Temperature)) {
        sensors.push_back(dynamic_cast<SensorTemperature*>(field.get()));
    }
    return sensors;
}

class SimulatedPreZenSystem : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not '"
                                     << SimulatedMachineName() << "'";
        IKernelMode* kernel = ardentis::ProcessKernelMode();
        ReadCpuIdentification(kernel, id);
        system = std::make_unique<AmdSystem>(id, kernel);
        ASSERT_EQ(0, system->Init());
        ASSERT_EQ(expected->packages, system->GetPackages().size());
    }

    CpuPackage& Package(size_t i) { return *system->GetPackages()[i]; }

    void RefreshAfterOneSecond() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        for (const auto& package : system->GetPackages()) package->Update(system->GetKernel());
    }

    const Expectation* expected = nullptr;
    CpuIdentification id;
    std::unique_ptr<AmdSystem> system;
};

TEST_F(SimulatedPreZenSystem, EachFamilyGetsItsPackageClassWithItsCoresAndDies) {
    for (const auto& package : system->GetPackages()) {
        switch (expected->packageClass) {
        case PackageClass::Legacy: EXPECT_NE(dynamic_cast<AmdLegacyPackage*>(package.get()), nullptr); break;
        case PackageClass::K8: EXPECT_NE(dynamic_cast<AmdK8Package*>(package.get()), nullptr); break;
        case PackageClass::K10: {
            auto* k10 = dynamic_cast<AmdK10Package*>(package.get());
            ASSERT_NE(k10, nullptr);
            EXPECT_EQ(expected->dies, k10->GetDies().children.size());
            // Die keys are the node numbers 0, 1, ...
            int key = 0;
            for (const auto& [k, die] : k10->GetDies().children) EXPECT_EQ(key++, k);
            EXPECT_EQ(std::string(expected->machine) == "carrizo-laptop", k10->UsesSmu());
            break;
        }
        }
        EXPECT_EQ(expected->cores, package->GetCores().size());
        for (const auto& core : package->GetCores()) {
            for (const auto& [t, thread] : core->children) {
                EXPECT_NE(thread->provider, nullptr) << "cpu " << thread->info.cpu;
            }
        }
    }
}

TEST_F(SimulatedPreZenSystem, TheInformationBoxShowsTheTablesAnswerForTheMachine) {
    CpuPackage& package = Package(0);
    auto text = [&](int propertyId) {
        const auto& property = package.GetProperty(propertyId);
        return property ? property->ToString() : std::string();
    };
    auto value = [&](int propertyId) -> int64_t {
        auto property = std::dynamic_pointer_cast<ValueProperty>(package.GetProperty(propertyId));
        return property ? property->GetValue() : 0;
    };
    EXPECT_EQ(expected->name, text(PropertyId::ProcessorModel));
    EXPECT_EQ(expected->codename, text(PropertyId::CodeName));
    EXPECT_EQ(expected->revision, text(PropertyId::Revision));
    EXPECT_EQ(expected->platform, text(PropertyId::Platform));
    EXPECT_EQ(expected->lithography, value(PropertyId::ProcessNode));
    EXPECT_EQ(expected->tdp, value(PropertyId::ThermalDesignPower));
    EXPECT_EQ(expected->tdp != 0, package.GetProperty(PropertyId::ThermalDesignPower) != nullptr);
    EXPECT_EQ(expected->htcLimit, value(PropertyId::TemperatureLimit));
    EXPECT_EQ(expected->htcLimit != 0, package.GetProperty(PropertyId::TemperatureLimit) != nullptr);
    EXPECT_EQ(expected->boost, value(PropertyId::TurboMultiplier));
    EXPECT_EQ(expected->boost != 0, package.GetProperty(PropertyId::TurboMultiplier) != nullptr);
    char cpuid[16];
    std::snprintf(cpuid, sizeof cpuid, "0x%X", static_cast<unsigned>(id.signature & 0x0FFFFFFF));
    EXPECT_EQ(cpuid, text(PropertyId::Cpuid));
}

TEST_F(SimulatedPreZenSystem, TemperaturesPerCoreOrPerDieAreTheThreadsSensors) {
    for (size_t p = 0; p < system->GetPackages().size(); ++p) {
        CpuPackage& package = Package(p);
        EXPECT_EQ(expected->temperatures, NamesOf(package, InfoFieldType::Temperature)) << "package " << p;
        const auto sensors = TemperaturesOf(package);
        const auto& cores = package.GetCores();
        if (auto* k10 = dynamic_cast<AmdK10Package*>(&package)) {
            // Node k's sensor is die k's and that of every thread on the die.
            size_t k = 0;
            for (const auto& [key, die] : k10->GetDies().children) {
                ASSERT_LT(k, sensors.size());
                EXPECT_EQ(sensors[k], die->temperatureSensor.get()) << "die " << key;
                for (const auto& [c, core] : die->children) {
                    for (const auto& [t, thread] : core->children) {
                        EXPECT_EQ(sensors[k], thread->temperatureSensor.get()) << "die " << key << " core " << c;
                    }
                }
                ++k;
            }
        } else {
            // One sensor per core, in core order.
            ASSERT_EQ(cores.size(), sensors.size());
            for (size_t c = 0; c < cores.size(); ++c) {
                for (const auto& [t, thread] : cores[c]->children) {
                    EXPECT_EQ(sensors[c], thread->temperatureSensor.get()) << "core " << c;
                }
            }
        }
    }
}

TEST_F(SimulatedPreZenSystem, TemperaturesAreLiveWithinTheDescribedRange) {
    if (expected->maximum == 0) {
        // The placeholders of the older families stay at 0 and are never refreshed.
        for (auto* sensor : TemperaturesOf(Package(0))) EXPECT_EQ(0, sensor->GetValue());
        GTEST_SKIP() << "no thermal sensor on this family";
    }
    if (SimulatedMachineName() == "amd-athlon64-x2-windsor-not-ready") GTEST_SKIP() << "the sensor stops";
    std::vector<int64_t> first;
    for (auto* sensor : TemperaturesOf(Package(0))) first.push_back(sensor->GetValue());
    bool moved = false;
    for (int pass = 0; pass < 3 && !moved; ++pass) {
        RefreshAfterOneSecond();
        const auto sensors = TemperaturesOf(Package(0));
        for (size_t i = 0; i < sensors.size(); ++i) {
            const int64_t v = sensors[i]->GetValue();
            EXPECT_GE(v, static_cast<int64_t>(expected->minimum * 1000) - 1000) << sensors[i]->GetName();
            EXPECT_LE(v, static_cast<int64_t>(expected->maximum * 1000) + 1000) << sensors[i]->GetName();
            moved = moved || v != first[i];
        }
    }
    EXPECT_TRUE(moved) << "no temperature changed over three refreshes";
}

TEST_F(SimulatedPreZenSystem, DualCoreK8ReadsEachCoreThroughTheSensorSelectBits) {
    if (SimulatedMachineName() != "amd-athlon64-x2-windsor" && SimulatedMachineName() != "amd-opteron-2s") {
        GTEST_SKIP() << "runs on the dual-core K8 machines";
    }
    // The simulated register answers for the core the last write selected, its cores a fifth
    // of a period apart: the two readings differ, except for the moments the two swings cross.
    const auto sensors = TemperaturesOf(Package(0));
    ASSERT_EQ(2u, sensors.size());
    bool differ = false;
    for (int pass = 0; pass < 5 && !differ; ++pass) {
        RefreshAfterOneSecond();
        EXPECT_NE(0, sensors[0]->GetValue());
        EXPECT_NE(0, sensors[1]->GetValue());
        differ = sensors[0]->GetValue() != sensors[1]->GetValue();
    }
    EXPECT_TRUE(differ) << "both cores read the same temperature on five refreshes";
}

TEST_F(SimulatedPreZenSystem, AK8SensorThatIsNotReadyKeepsItsLastValue) {
    REQUIRE_SIMULATED_MACHINE("amd-athlon64-x2-windsor-not-ready");
    const auto sensors = TemperaturesOf(Package(0));
    ASSERT_EQ(2u, sensors.size());
    std::vector<int64_t> before;
    for (auto* sensor : sensors) {
        EXPECT_GE(sensor->GetValue(), 39000);
        before.push_back(sensor->GetValue());
    }
    // The degree byte reads 0xFF from the third second on.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    for (size_t i = 0; i < sensors.size(); ++i) {
        EXPECT_FALSE(sensors[i]->Update(system->GetKernel()));
        EXPECT_EQ(before[i], sensors[i]->GetValue()) << sensors[i]->GetName();
    }
    Package(0).Update(system->GetKernel());
    for (size_t i = 0; i < sensors.size(); ++i) EXPECT_EQ(before[i], sensors[i]->GetValue());
}

TEST_F(SimulatedPreZenSystem, CoresReportLoadClockMultiplierAndVoltage) {
    CpuPackage& package = Package(0);
    RefreshAfterOneSecond();
    const auto cores = package.GetCores();
    const size_t withRatio = package.GetInfoFields(InfoFieldType::Ratio).size();
    // Every core with a provider has a multiplier sensor; the K5 and the K6-2 have no register
    // to fill it.
    const std::string machine = expected->machine;
    const bool multiplier = machine != "amd-k5" && machine != "amd-k6-2";
    EXPECT_EQ(cores.size(), withRatio);
    EXPECT_EQ(expected->voltages ? cores.size() : 0u, package.GetInfoFields(InfoFieldType::Voltage).size());
    // The bus clock, a clock per core with a multiplier and, on K10-style packages, every
    // logical processor's effective clock; every logical processor's load and the package's.
    size_t threads = 0;
    size_t effective = 0;
    for (const auto& core : cores) {
        threads += core->children.size();
        for (const auto& [t, thread] : core->children) effective += thread->effectiveFrequencySensor ? 1 : 0;
    }
    // Griffin (family 11h) reports no effective-frequency interface in CPUID leaf 6.
    const bool effectiveClocks = expected->packageClass == PackageClass::K10 && machine != "amd-turion-x2-ultra";
    EXPECT_EQ(effectiveClocks ? threads : 0u, effective);
    EXPECT_EQ(1 + withRatio + effective, package.GetInfoFields(InfoFieldType::Frequency).size());
    EXPECT_EQ(threads + 1, package.GetInfoFields(InfoFieldType::Utilization).size());
    for (const auto& field : package.GetInfoFields(InfoFieldType::Voltage)) {
        auto* sensor = dynamic_cast<TypedSensor*>(field.get());
        ASSERT_NE(sensor, nullptr);
        EXPECT_GT(sensor->GetValue(), 700000) << field->GetName();
        EXPECT_LT(sensor->GetValue(), 1600000) << field->GetName();
    }
    if (multiplier) {
        for (const auto& core : cores) EXPECT_GT(core->GetFrequency(), 0) << "a core's clock";
    }
}

// The bus clock the multipliers refer to and core 0's clock (MHz): 200 MHz on family 10h,
// 100 MHz on family 16h and on the APUs of families 12h and 14h, whether it comes from their
// time-stamp counter (at the P0 clock) or from their local APIC timer (at 200 MHz).
struct BusClock {
    const char* machine;
    double busMhz;
    double coreMhz;
};

const BusClock kBusClocks[] = {
    {"amd-phenom-ii-x6", 200, 3200},  // multiplier 16
    {"amd-llano", 100, 2900},         // multiplier 29
    {"amd-zacate", 100, 1600},        // 3.2 GHz PLL / 2.0: multiplier 16
    {"amd-zacate-apic-bus", 100, 1600},  // the APIC timer's 200 MHz halved
    {"amd-kabini", 100, 2050},        // multiplier 20.5
};

TEST_F(SimulatedPreZenSystem, BusClockIsTheMultipliersReference) {
    const BusClock* expectedClock = nullptr;
    for (const BusClock& row : kBusClocks) {
        if (std::string(row.machine) == expected->machine) expectedClock = &row;
    }
    if (expectedClock == nullptr) GTEST_SKIP() << "no bus clock pinned for this machine";
    CpuPackage& package = Package(0);
    RefreshAfterOneSecond();
    TypedSensor* bus = nullptr;
    for (const auto& field : package.GetInfoFields(InfoFieldType::Frequency)) {
        if (auto* sensor = dynamic_cast<BusFrequencySensor*>(field.get())) bus = sensor;
    }
    ASSERT_NE(bus, nullptr);
    // Measured against the machine's timers: within one percent.
    EXPECT_NEAR(static_cast<double>(bus->GetValue()), expectedClock->busMhz * 1000, expectedClock->busMhz * 10);
    const auto cores = package.GetCores();
    ASSERT_FALSE(cores.empty());
    EXPECT_NEAR(static_cast<double>(cores[0]->GetFrequency()), expectedClock->coreMhz * 1000,
                expectedClock->coreMhz * 10);
}

}  // namespace
