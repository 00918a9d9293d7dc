// The AMD system on the simulated Zen machines through the real path: run under
// "scripts/simrun <machine> --", node discovery, the SMU nodes, the providers' MSRs and every
// sensor reading go over /dev/pelmix_drv to the driver core and the machine's SMUs. The
// expectations come from the identification tables for each machine's CPUID and from the
// descriptions in sim/machines/; every machine of simulated_machines.txt has a row here.
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_pm_core_index.h"
#include "amd/amd_zen_pm_sensors.h"
#include "amd/amd_zen_temp_sensors.h"
#include "model/core_sensors.h"
#include "model/energy_status_sensor_power.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_types.h"
#include "realpath/simulated_machine_name.h"
#include "zen_system_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CcdExpectation {
    int key;                    // the topology record's die
    size_t complexes;
    std::vector<int> pmSlots;   // PM-table slot of each core, in core order
    const char* temperature;    // the CCD's temperature sensor
};

struct MachineExpectation {
    const char* machine;
    size_t packages;
    // Identification properties of every package ("" where the package has none).
    const char* codename;
    const char* revision;
    const char* platform;
    const char* processNode;
    const char* tdp;
    const char* tjMax;
    const char* baseMultiplier;
    const char* boostMultiplier;
    const char* compactBoostMultiplier;
    size_t threadsPerCore;
    std::vector<CcdExpectation> ccds;        // of package 0
    std::vector<std::string> temperatures;   // package 0's Temperature list
    int64_t tctlOverTdie;                    // thousandths; 0: the part has no Tctl sensor
    double packageWatts[2];                  // the energy counter's range, idle to full load
    bool pmTable;                            // the SMU's table has a known layout
};

std::vector<int> Slots(int first, int last) {
    std::vector<int> slots;
    for (int slot = first; slot <= last; ++slot) slots.push_back(slot);
    return slots;
}

const std::vector<MachineExpectation> kMachines = {
    // Summit Ridge: Tctl 20 degrees above the die; no limit registers or messages name its TDP,
    // TjMax or boost multiplier. The die (node) is the CCD level.
    {"ryzen7-1800x", 1, "Summit Ridge", "ZP-B1", "Socket AM4 (1331 pin)", "14.000000", "", "", "x36.00", "", "", 2,
     {{0, 2, Slots(0, 7), "Tdie #0 Temperature"}},
     {"Tdie #0 Temperature", "Tctl #0 Temperature"}, 20000, {30, 125}, false},
    // Two dies (nodes) in one package, each its own CCD level with its own Tdie and Tctl (27).
    {"threadripper-1950x", 1, "Whitehaven", "ZP-B1", "Socket SP3r2 (LGA 4094)", "14.000000", "", "", "x34.00", "", "",
     2, {{0, 2, Slots(0, 7), "Tdie #0 Temperature"}, {1, 2, Slots(0, 7), "Tdie #1 Temperature"}},
     {"Tdie #0 Temperature", "Tctl #0 Temperature", "Tdie #1 Temperature", "Tctl #1 Temperature"}, 27000, {0, 0}, false},
    {"ryzen9-3950x", 1, "Matisse", "MTS-B0", "Socket AM4 (1331 pin)", "7.000000", "105.000000", "95.000000", "x35.00",
     "x47.00", "", 2,
     {{0, 2, Slots(0, 7), "Tccd #0 Temperature"}, {1, 2, Slots(8, 15), "Tccd #1 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #1 Temperature", "Tdie Temperature"}, 0, {0, 0}, true},
    // Two cores fused off in each CCD: the PM-table slots skip them.
    {"ryzen9-5900x", 1, "Vermeer", "VMR-B0", "Socket AM4 (1331 pin)", "7.000000", "105.000000", "90.000000", "x37.00",
     "x48.00", "", 2,
     {{0, 1, Slots(0, 5), "Tccd #0 Temperature"}, {1, 1, {8, 9, 11, 12, 14, 15}, "Tccd #1 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #1 Temperature", "Tdie Temperature"}, 0, {25, 140}, true},
    {"ryzen9-7950x", 1, "Raphael", "RPL-B2", "Socket AM5 (LGA 1718)", "5.000000", "170.000000", "95.000000", "x45.00",
     "x57.00", "", 2,
     {{0, 1, Slots(0, 7), "Tccd #0 Temperature"}, {1, 1, Slots(8, 15), "Tccd #1 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #1 Temperature", "Tdie Temperature"}, 0, {0, 0}, true},
    {"ryzen9-9950x", 1, "Granite Ridge", "GNR-B0", "Socket AM5 (LGA 1718)", "4.000000", "170.000000", "95.000000",
     "x43.00", "x57.00", "", 2,
     {{0, 1, Slots(0, 7), "Tccd #0 Temperature"}, {1, 1, Slots(8, 15), "Tccd #1 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #1 Temperature", "Tdie Temperature"}, 0, {0, 0}, true},
    // Renoir has no CCD temperature registers: the node sensor stands for the die. Its TDP and
    // TjMax have no source in the limit tables.
    {"renoir-laptop", 1, "Renoir", "RN-A1", "Socket FP6 (BGA 1140)", "7.000000", "", "", "x29.00", "x42.00", "", 2,
     {{0, 2, Slots(0, 7), "Tdie #0 Temperature"}}, {"Tdie #0 Temperature"}, 0, {0, 0}, true},
    // TDP from the RSMU message 0x12 (whole watts in the high half); its reply names no TjMax.
    {"cezanne-unsupported-table", 1, "Cezanne", "CZN-A0", "Socket FP6 (BGA 1140)", "7.000000", "45.000000", "",
     "x32.00", "x44.00", "", 2, {{0, 1, Slots(0, 7), "Tccd #0 Temperature"}},
     {"Tccd #0 Temperature", "Tdie Temperature"}, 0, {0, 0}, false},
    // TjMax from the RSMU message 0xE5, the TDP from the MP1 message 0x5F.
    {"phoenix-laptop", 1, "Phoenix", "PHX-A1", "Socket FP7 (BGA)", "4.000000", "35.000000", "100.000000", "x38.00",
     "x51.00", "", 2, {{0, 1, Slots(0, 7), "Tccd #0 Temperature"}}, {"Tccd #0 Temperature", "Tdie Temperature"}, 0,
     {0, 0}, true},
    {"raven-ridge-apu", 1, "Raven Ridge", "RV-B0", "Socket AM4 (1331 pin)", "14.000000", "65.000000", "95.000000",
     "x36.00", "x39.00", "", 2, {{0, 1, Slots(0, 3), "Tdie #0 Temperature"}}, {"Tdie #0 Temperature"}, 0, {0, 0}, true},
    // Each socket's CCDs 0, 3, 8 and 11 (the SMU's numbers) are its core complexes 0 to 3; the
    // CCD registers of the absent slots read without their valid bit.
    {"epyc-genoa-2s", 2, "Genoa", "RS-B1", "Socket SP5 (LGA 6096)", "5.000000", "200.000000", "100.000000", "x30.00",
     "x37.00", "", 2,
     {{0, 1, Slots(0, 3), "Tccd #0 Temperature"},
      {1, 1, Slots(8, 11), "Tccd #3 Temperature"},
      {2, 1, Slots(16, 19), "Tccd #8 Temperature"},
      {3, 1, Slots(24, 27), "Tccd #11 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #3 Temperature", "Tccd #8 Temperature", "Tccd #11 Temperature", "Tdie Temperature"},
     0, {70, 220}, true},
    // The same with its complexes numbered 0, 3, 5 and 7 by their APIC IDs (ccd-gap.overrides).
    {"epyc-genoa-2s-ccd-gap", 2, "Genoa", "RS-B1", "Socket SP5 (LGA 6096)", "5.000000", "200.000000", "100.000000",
     "x30.00", "x37.00", "", 2,
     {{0, 1, Slots(0, 3), "Tccd #0 Temperature"},
      {3, 1, Slots(8, 11), "Tccd #3 Temperature"},
      {5, 1, Slots(16, 19), "Tccd #8 Temperature"},
      {7, 1, Slots(24, 27), "Tccd #11 Temperature"}},
     {"Tccd #0 Temperature", "Tccd #3 Temperature", "Tccd #8 Temperature", "Tccd #11 Temperature", "Tdie Temperature"},
     0, {70, 220}, true},
    // Four Zen 5 and eight Zen 5c cores; no CCD temperature registers on family 1Ah model 24h.
    {"strix-point-laptop", 1, "Strix Point", "STX1-B0", "Socket FP8 (BGA)", "4.000000", "28.000000", "100.000000",
     "x20.00", "x51.00", "x33.00", 2, {{0, 2, Slots(0, 11), "Tdie #0 Temperature"}}, {"Tdie #0 Temperature"}, 0,
     {0, 0}, true},
    // Family 1Ah model 20h: no CCD sensors, the node sensor instead.
    {"strix-point-a0-laptop", 1, "Strix Point", "STX1-A0", "Socket FP8 (BGA)", "4.000000", "28.000000", "100.000000",
     "x20.00", "x50.00", "x33.00", 2, {{0, 2, Slots(0, 9), "Tdie #0 Temperature"}}, {"Tdie #0 Temperature"}, 0,
     {0, 0}, true},
};

const MachineExpectation* CurrentMachine() {
    const std::string name = SimulatedMachineName();
    for (const MachineExpectation& m : kMachines) {
        if (name == m.machine) return &m;
    }
    return nullptr;
}

class SimulatedZenSystem : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not '"
                                     << SimulatedMachineName() << "'";
        ASSERT_EQ(0, probe.status);
        packages = probe.ZenPackages();
        ASSERT_EQ(expected->packages, packages.size());
        ASSERT_EQ(expected->packages, probe.system->GetPackages().size());
    }

    // Every package refreshed a second after the last pass.
    void RefreshAfterOneSecond() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        for (auto* package : packages) package->Update(probe.system->GetKernel());
    }

    const MachineExpectation* expected = nullptr;
    ZenSystemProbe probe;
    std::vector<AmdZenPackage*> packages;
};

TEST_F(SimulatedZenSystem, IdentificationFromTheTablesForTheMachinesCpuid) {
    const struct {
        int id;
        const char* text;
    } rows[] = {{PropertyId::CodeName, expected->codename},
                {PropertyId::Revision, expected->revision},
                {PropertyId::Platform, expected->platform},
                {PropertyId::ProcessNode, expected->processNode},
                {PropertyId::ThermalDesignPower, expected->tdp},
                {PropertyId::TjMax, expected->tjMax},
                {PropertyId::BaseMultiplier, expected->baseMultiplier}};
    for (auto* package : packages) {
        for (const auto& row : rows) {
            EXPECT_EQ(row.text, ZenSystemProbe::PropertyText(*package, row.id)) << "property " << row.id;
        }
        // The boost multipliers share one id: the compact cores' follows the other one.
        std::vector<std::string> boosts;
        for (const auto& property : package->GetProperties()) {
            if (property->GetId() == PropertyId::TurboMultiplier) boosts.push_back(property->ToString());
        }
        std::vector<std::string> expectedBoosts;
        if (*expected->boostMultiplier != '\0') expectedBoosts.push_back(expected->boostMultiplier);
        if (*expected->compactBoostMultiplier != '\0') expectedBoosts.push_back(expected->compactBoostMultiplier);
        EXPECT_EQ(expectedBoosts, boosts);
    }
}

TEST_F(SimulatedZenSystem, CcdsComplexesCoresThreadsAndPmTableSlots) {
    AmdZenPackage& package = *packages.front();
    size_t cores = 0;
    ASSERT_EQ(expected->ccds.size(), package.GetCcds().children.size());
    auto ccd = package.GetCcds().children.begin();
    for (const CcdExpectation& want : expected->ccds) {
        SCOPED_TRACE("CCD " + std::to_string(want.key));
        ASSERT_EQ(want.key, ccd->first);
        EXPECT_EQ(want.complexes, ccd->second->children.size());
        ASSERT_TRUE(ccd->second->temperatureSensor);
        EXPECT_EQ(want.temperature, ccd->second->temperatureSensor->GetName());
        std::vector<int> slots;
        for (const auto& [complexNumber, ccx] : ccd->second->children) {
            for (const auto& [coreNumber, core] : ccx->children) {
                EXPECT_EQ(expected->threadsPerCore, core->children.size()) << "core " << coreNumber;
                for (const auto& [t, thread] : core->children) {
                    EXPECT_EQ(ccd->first, thread->info.location.die);
                    EXPECT_EQ(complexNumber, thread->info.location.complex);
                    // Both threads of a core carry its slot, wherever the second one is numbered.
                    EXPECT_EQ(GetPmCoreIndex(core->children.begin()->second->info), GetPmCoreIndex(thread->info));
                    ASSERT_TRUE(thread->provider) << "processor " << thread->info.cpu;
                }
                slots.push_back(GetPmCoreIndex(core->children.begin()->second->info));
                ++cores;
            }
        }
        EXPECT_EQ(want.pmSlots, slots);
        ++ccd;
    }
    EXPECT_EQ(cores, package.GetCores().size());
    // The provider of a thread holds the slot of its core and the package's root bus.
    for (const auto& core : package.GetZenCores()) {
        for (const auto& [t, thread] : core->children) {
            auto provider = std::dynamic_pointer_cast<AmdK17CpuHardwareProvider>(thread->provider);
            ASSERT_TRUE(provider);
            EXPECT_EQ(GetPmCoreIndex(thread->info), provider->GetPmCoreIndex());
        }
    }
}

TEST_F(SimulatedZenSystem, NodeAndCcdTemperaturesReadTheThermalBlock) {
    for (auto* package : packages) {
        // The node and CCD sensors, then the cores' from the PM table where it has them.
        std::vector<std::string> want = expected->temperatures;
        for (size_t c = 0; expected->pmTable && c < package->GetCores().size(); ++c) {
            want.push_back("Core #" + std::to_string(c) + " Temperature");
        }
        EXPECT_EQ(want, ZenSystemProbe::SensorNames(*package, InfoFieldType::Temperature));
    }
    RefreshAfterOneSecond();
    for (auto* package : packages) {
        for (const auto& field : package->GetInfoFields(InfoFieldType::Temperature)) {
            auto* sensor = dynamic_cast<TypedSensor*>(field.get());
            ASSERT_NE(sensor, nullptr);
            EXPECT_TRUE(sensor->Update(nullptr)) << field->GetName();
            // The machines' SMN temperatures move between 30 and 95 degrees.
            EXPECT_GT(sensor->GetValue(), 20000) << field->GetName();
            EXPECT_LT(sensor->GetValue(), 100000) << field->GetName();
        }
    }
}

TEST_F(SimulatedZenSystem, TdieIsTctlLessTheOffsetOfTheBrand) {
    if (expected->tctlOverTdie == 0) {
        for (auto* package : packages) {
            EXPECT_EQ(nullptr, ZenSystemProbe::FindSensor(*package, InfoFieldType::Temperature, "Tctl #0 Temperature"));
        }
        return;
    }
    AmdZenPackage& package = *packages.front();
    for (const auto& [key, ccd] : package.GetCcds().children) {
        ASSERT_TRUE(ccd->temperatureSensor && ccd->secondaryTemperatureSensor) << "CCD " << key;
        ccd->temperatureSensor->Update(nullptr);
        ccd->secondaryTemperatureSensor->Update(nullptr);
        EXPECT_EQ(ccd->secondaryTemperatureSensor->GetValue() - expected->tctlOverTdie,
                  ccd->temperatureSensor->GetValue());
        EXPECT_EQ("Tctl #" + std::to_string(key) + " Temperature", ccd->secondaryTemperatureSensor->GetName());
    }
}

TEST_F(SimulatedZenSystem, PackagePowerFromTheEnergyCounter) {
    for (auto* package : packages) {
        ASSERT_TRUE(package->GetPackagePowerSensor());
        EXPECT_EQ("Package Power", package->GetPackagePowerSensor()->GetName());
        for (const auto& core : package->GetZenCores()) {
            EXPECT_TRUE(core->powerSensor);
        }
    }
    if (expected->packageWatts[1] == 0) {
        return;
    }
    RefreshAfterOneSecond();
    for (auto* package : packages) {
        const double watts = static_cast<double>(package->GetPackagePowerSensor()->GetValue()) / 1000.0;
        EXPECT_GE(watts, expected->packageWatts[0] * 0.9);
        EXPECT_LE(watts, expected->packageWatts[1] * 1.1);
    }
}

// What a real part shows, on every machine, as the program reads it: the package draws at
// least what its cores draw, and the die temperature (Tdie, Tctl less the part's offset) stands
// for the hottest CCD and core sensor, within a few degrees (no lower; without the cores'
// readings, a core may be hotter than any sensor shown).
TEST_F(SimulatedZenSystem, PackageDrawsAtLeastItsCoresAndTdieIsTheHottestSensor) {
    constexpr int64_t kFewDegrees = 3000;
    for (int pass = 0; pass < 3; ++pass) {
        RefreshAfterOneSecond();
        for (auto* package : packages) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            int64_t cores = 0;
            for (const auto& core : package->GetZenCores()) cores += core->powerSensor->GetValue();
            EXPECT_GE(package->GetPackagePowerSensor()->GetValue() * 101 / 100, cores);
            int64_t tdie = INT64_MIN, hottest = INT64_MIN;
            for (const auto& field : package->GetInfoFields(InfoFieldType::Temperature)) {
                auto* sensor = dynamic_cast<TypedSensor*>(field.get());
                if (sensor->GetKind() == 2) {
                    tdie = std::max(tdie, sensor->GetValue());  // Tdie
                } else if (sensor->GetKind() != 3) {
                    hottest = std::max(hottest, sensor->GetValue());  // a CCD or a core
                }
            }
            if (tdie == INT64_MIN || hottest == INT64_MIN) continue;
            EXPECT_GE(tdie, hottest - kFewDegrees);
            // Where the program reads every core (a table of known layout), nothing is hotter.
            if (expected->pmTable) {
                EXPECT_LE(tdie, hottest + kFewDegrees);
            }
        }
    }
}

// With a table of known layout every core reads its voltage, power and temperature from its
// slot of the table of its node's SMU.
TEST_F(SimulatedZenSystem, CoresReadTheirSlotOfThePmTable) {
    if (!expected->pmTable) GTEST_SKIP() << "no PM table of known layout";
    for (auto* package : packages) {
        const auto& voltages = package->GetInfoFields(InfoFieldType::Voltage);
        ASSERT_EQ(package->GetCores().size(), voltages.size());
        const auto cores = package->GetZenCores();
        for (size_t c = 0; c < cores.size(); ++c) {
            const int64_t slot = GetPmCoreIndex(cores[c]->children.begin()->second->info);
            auto* voltage = dynamic_cast<AmdZenPmVoltageSensor*>(voltages[c].get());
            auto* power = dynamic_cast<AmdZenPmPowerSensor*>(cores[c]->powerSensor.get());
            auto* temperature = dynamic_cast<AmdZenPmTempSensor*>(cores[c]->children.begin()->second->temperatureSensor.get());
            ASSERT_TRUE(voltage && power && temperature) << "core " << c;
            EXPECT_EQ("Core #" + std::to_string(c) + " Voltage", voltage->GetName());
            EXPECT_EQ(slot, voltage->GetCoreSlot());
            EXPECT_EQ(slot, power->GetCoreSlot());
            EXPECT_EQ(slot, temperature->GetCoreSlot());
            for (const auto& [t, thread] : cores[c]->children) {
                EXPECT_EQ(cores[c]->children.begin()->second->temperatureSensor, thread->temperatureSensor);
            }
        }
        EXPECT_FALSE(package->GetPmTables().empty());
    }
    // The tables are read again at the end of each pass: the values move.
    AmdZenPackage& package = *packages.front();
    auto* first = dynamic_cast<TypedSensor*>(package.GetZenCores().front()->powerSensor.get());
    first->Update(nullptr);
    const int64_t before = first->GetValue();
    RefreshAfterOneSecond();
    RefreshAfterOneSecond();
    EXPECT_NE(before, first->GetValue());
}

// Without a usable PM table every core reads its voltage from the P-state status, its power from
// its energy counter and its temperature from its CCD (or node).
TEST_F(SimulatedZenSystem, WithoutAUsableTableTheCoresFallBackToTheRegisters) {
    if (expected->pmTable) GTEST_SKIP() << "the PM table has a known layout";
    AmdZenPackage& package = *packages.front();
    for (const auto& field : package.GetInfoFields(InfoFieldType::Voltage)) {
        EXPECT_NE(nullptr, dynamic_cast<CoreVoltageSensor*>(field.get())) << field->GetName();
    }
    EXPECT_EQ(package.GetCores().size(), package.GetInfoFields(InfoFieldType::Voltage).size());
    for (const auto& core : package.GetZenCores()) {
        auto* power = dynamic_cast<EnergyStatusSensorPower*>(core->powerSensor.get());
        ASSERT_NE(nullptr, power);
        EXPECT_EQ(MSR_AMD_CORE_ENERGY_STATUS, power->GetRegister());
        for (const auto& [t, thread] : core->children) {
            const auto& ccd = package.GetCcds().children.at(thread->info.location.die);
            ASSERT_TRUE(thread->temperatureSensor);
            EXPECT_EQ(ccd->temperatureSensor, thread->temperatureSensor);
        }
    }
    if (SimulatedMachineName() == "cezanne-unsupported-table") {
        auto* vid = dynamic_cast<TypedSensor*>(package.GetInfoFields(InfoFieldType::Voltage).front().get());
        EXPECT_TRUE(vid->Update(nullptr));
        EXPECT_EQ(1250000, vid->GetValue());  // VID 0x30 of C001_0293h
    }
}

// The Genoa with its complexes numbered 0, 3, 5 and 7: the CCD sensors go to the CCDs that hold
// cores, in CCD order, and no CCD without cores is made for the numbers in between.
TEST_F(SimulatedZenSystem, CcdNumbersWithGapsTakeTheSensorsByPosition) {
    REQUIRE_SIMULATED_MACHINE("epyc-genoa-2s-ccd-gap");
    for (auto* package : packages) {
        std::vector<std::pair<int, std::string>> ccds;
        for (const auto& [key, ccd] : package->GetCcds().children) {
            EXPECT_FALSE(ccd->children.empty()) << "CCD " << key;
            ccds.emplace_back(key, ccd->temperatureSensor ? ccd->temperatureSensor->GetName() : "");
        }
        const std::vector<std::pair<int, std::string>> want = {{0, "Tccd #0 Temperature"},
                                                               {3, "Tccd #3 Temperature"},
                                                               {5, "Tccd #8 Temperature"},
                                                               {7, "Tccd #11 Temperature"}};
        EXPECT_EQ(want, ccds);
    }
}

}  // namespace
