// The AMD register providers on the simulated AMD machines through the real driver path: run
// under "scripts/simrun <machine> --", each provider reads CPUID, the MSRs and the northbridge
// PCI registers of the machine over /dev/pelmix_drv on every processor. The expected values
// are worked out by hand from the identification tables and the descriptions in
// sim/machines/; every machine of simulated_machines.txt has a row here.
#include "amd/amd_apu_system_bus_provider.h"
#include "amd/amd_carrizo_temp_sensor.h"
#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k10_properties.h"
#include "amd/amd_k10_temp_sensor.h"
#include "amd/amd_k11_cpu_hardware_provider.h"
#include "amd/amd_k12_cpu_hardware_provider.h"
#include "amd/amd_k14_cpu_hardware_provider.h"
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_k5_cpu_hardware_provider.h"
#include "amd/amd_k6_cpu_hardware_provider.h"
#include "amd/amd_k7_cpu_hardware_provider.h"
#include "amd/amd_k8_cpu_hardware_provider.h"
#include "amd/amd_k8_temp_sensor.h"
#include "platform/affinity_helper.h"
#include "platform/kernel_access.h"
#include "amd_nodes_sim/node_scan.h"
#include "support/simulated_machine_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Identification {
    const char* machine;
    const char* name;
    const char* codename;
    const char* revision;
    const char* platform;
    int64_t lithography;  // nm x 1000
    int64_t tdp;          // mW
    int64_t baseRatio;    // x 1000
    int64_t ratio;        // x 1000
    int64_t voltage;      // uV
};

const Identification kMachines[] = {
    // Key 520h: revision B; every K5 sits in Socket 5 or 7; no registers for clocks.
    {"amd-k5", "AMD-K5(tm) Processor", "5k86", "B", "Socket 5 (320 pin) / Socket 7 (321 pin)", 350000, 0, 0, 0, 0},
    // Key 580h at stepping 12: the CXT core. No multiplier register on a K6-2.
    {"amd-k6-2", "AMD-K6(tm) 3D processor", "Chomper XT", "A0", "Super Socket 7 (321 pin)", 250000, 0, 0, 0, 0},
    // Key 6A0h with 512 KB level 2; no FID control, so both multipliers are the start-up FID.
    {"amd-athlon-xp-barton", "AMD Athlon(tm) XP 3000+", "Barton", "A2", "Socket A (453 pin)", 130000, 0, 13000,
     13000, 0},
    // Group 20F00h, package 3 (939), index 4 (i4 1), single core, m3 and m2 set: Venice.
    // Cool'n'Quiet idles it at 5x and 1.10 V; start-up FID 10x.
    {"amd-athlon64-venice", "AMD Athlon 64 3200+", "Venice", "DH-E6", "Socket 939", 90000, 0, 10000, 5000,
     1100000},
    // Group 40F00h, package 3 (AM2), two cores, index 4: Windsor. " Dual Core" leaves the name.
    {"amd-athlon64-x2-windsor", "AMD Athlon 64 X2 6000+", "Windsor", "JH-F3", "Socket AM2 (940 pin)", 90000, 0,
     15000, 15000, 1350000},
    // Group 20F00h, package 1 (940), index 48 (i4 12): Italy. The brand starts with "Dual Core",
    // which the " Core " rule of the package name shortens to "Dual".
    {"amd-opteron-2s", "AMD Opteron 275", "Italy", "JH-E6", "Socket 940", 90000, 0, 11000, 11000, 1300000},
    // One boosted P-state: the base is P1 (fid 16). 6 x 14.1 A x 1.475 V.
    {"amd-phenom-ii-x6", "AMD Phenom II X6 1090T", "Thuban", "PH-E0", "Socket AM3 (941 pin)", 45000, 124785, 16000,
     16000, 1400000},
    // Two nodes (F3xE8 bit 29) of six cores: 2 x 6 x 7.1 A x 1.35 V.
    {"amd-magny-cours", "AMD Opteron 6174", "Magny-Cours", "HY-D1", "Socket G34 (LGA 1974)", 45000, 115019, 11000,
     11000, 1350000},
    // Two cores: Griffin. 2 x 13.3 A x 1.20 V.
    {"amd-turion-x2-ultra", "AMD Turion X2 Ultra Mobile ZM-80", "Griffin", "LG-B1", "Socket S1g2 (638 pin)", 65000,
     31919, 10500, 10500, 1200000},
    // Package type 2: FM1. 4 x 17.7 A x 1.4125 V.
    {"amd-llano", "AMD A8-3850", "Llano", "LN-B0", "Socket FM1 (905 pin)", 32000, 100005, 29000, 29000, 1412500},
    // Brand id bits 14:11 = 2: Zacate. 3.2 GHz PLL divided by 2.0. 2 x 7.2 A x 1.25 V.
    {"amd-zacate", "AMD E-350", "Zacate", "ON-B0", "Socket FT1 (BGA 413)", 40000, 18000, 16000, 16000, 1250000},
    // Two boosted P-states: the base is P2 (fid 24 in half steps). 250 x 0.5 W.
    {"amd-fx-8350", "AMD FX-8350", "Vishera", "OR-C0", "Socket AM3+ (942 pin)", 32000, 125000, 20000, 20000,
     1350000},
    // Model 30h counts whole steps: fid 21 is 37x. 190 x 0.5 W.
    {"amd-kaveri", "AMD A10-7850K", "Kaveri", "KV-A1", "Socket FM2+ (906 pin)", 28000, 95000, 37000, 37000,
     1300000},
    // Family 15h model 60h, read with its SMU node: two boosted P-states, so the base is P2
    // (fid 2, 18x); it runs at fid 13 and VID 72 (1.10 V). 30 x 0.5 W.
    {"carrizo-laptop", "AMD A10-8700P", "Carrizo", "CZ-A1", "Socket FP4 (BGA 968)", 28000, 15000, 18000, 29000,
     1100000},
    // Family 16h: fid 25 with divisor 2 is 20.5x. 50 x 0.5 W.
    {"amd-kabini", "AMD Athlon 5350", "Kabini", "KB-A1", "Socket FS1b (721 pin)", 28000, 25000, 20500, 20500,
     1300000},
};

// The northbridge temperatures and the K10-class limits of each machine with a northbridge.
struct Thermals {
    const char* machine;
    // K8: cores per node, each read through its own selection; 0: one K10 sensor per node;
    // -1: one sensor on the SMU node's thermal block.
    int cores;
    std::vector<std::pair<double, double>> nodes;  // the described temperature range of each node
    bool wholeDegrees;
    int64_t htcLimit;   // thousandths; 0: K8, no such property
    int64_t boost;      // thousandths; 0: unavailable
    float apuBusMhz;    // 0: not an APU of families 12h and 14h
};

const Thermals kThermals[] = {
    // Sensor 0 reads nothing, so every reading switches to sensor 1; before revision F.
    {"amd-athlon64-venice", 1, {{36, 47}}, true, 0, 0, 0},
    {"amd-athlon64-x2-windsor", 2, {{40, 55}}, false, 0, 0, 0},
    {"amd-opteron-2s", 2, {{42, 58}, {40, 54}}, true, 0, 0, 0},
    // F3x64 24h: 70 degrees; one boosted P-state, P0 at fid 20.
    {"amd-phenom-ii-x6", 0, {{33, 47}}, false, 70000, 18000, 0},
    // No core performance boost.
    {"amd-magny-cours", 0, {{44, 58}, {41, 55}}, false, 71000, 0, 0},
    // Family 11h has no boost multiplier.
    {"amd-turion-x2-ultra", 0, {{45, 62}}, false, 75000, 0, 0},
    {"amd-llano", 0, {{36, 52}}, false, 82000, 0, 100},
    {"amd-zacate", 0, {{48, 63}}, false, 79000, 0, 100},
    // Two boosted P-states: P0 at fid 26 in half steps.
    {"amd-fx-8350", 0, {{35, 52}}, false, 75000, 21000, 0},
    {"amd-kaveri", 0, {{32, 49}}, false, 78000, 40000, 0},
    {"amd-kabini", 0, {{38, 55}}, false, 85000, 0, 0},
    // F3x64 4Ch: 90 degrees; P0 at fid 16 in whole steps.
    {"carrizo-laptop", -1, {{42, 82}}, false, 90000, 32000, 0},
};

// The provider class the AMD packages give a thread of this family.
std::shared_ptr<CpuHardwareProvider> ProviderFor(const CpuIdentification& id, const AmdNodeRecord& node,
                                                 const std::shared_ptr<AmdCpuNode>& smuNode) {
    switch (id.family) {
    case 0x05:
        if (id.model < 6) return std::make_shared<AmdK5CpuHardwareProvider>(id);
        return std::make_shared<AmdK6CpuHardwareProvider>(id);
    case 0x06: return std::make_shared<AmdK7CpuHardwareProvider>(id);
    case 0x0F: return std::make_shared<AmdK8CpuHardwareProvider>(id, node);
    case 0x10: return std::make_shared<AmdK10CpuHardwareProvider>(id, node);
    case 0x11: return std::make_shared<AmdK11CpuHardwareProvider>(id, node);
    case 0x12: return std::make_shared<AmdK12CpuHardwareProvider>(id, node);
    case 0x14: return std::make_shared<AmdK14CpuHardwareProvider>(id, node);
    case 0x15:
    case 0x16: return std::make_shared<AmdK15CpuHardwareProvider>(id, node, smuNode);
    default: return nullptr;
    }
}

class SimulatedAmdProviders : public testing::Test {
protected:
    void SetUp() override {
        expected = SimulatedMachineRow(std::span<const Identification>(kMachines));
        const char* machine = SimulatedMachineName();
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not "
                                     << (machine != nullptr ? machine : "the real machine");
        kernel = ardentis::ProcessKernelMode();
        ReadCpuIdentification(kernel, id);
        ASSERT_EQ(id.vendor, "AuthenticAMD");
        nodes = ScanAmdNodes(kernel);
        if (!nodes.empty()) node = nodes[0];
        // Family 15h models 60h-7Fh are read through the SMU node of their first node.
        if (id.family == 0x15 && ((id.model & 0xF0) == 0x60 || (id.model & 0xF0) == 0x70)) {
            smuNode = CreateAmdCpuNode(id, node, kernel);
            ASSERT_TRUE(smuNode->Initialize());
        }
    }

    const Identification* expected = nullptr;
    IKernelMode* kernel = nullptr;
    CpuIdentification id;
    std::vector<AmdNodeRecord> nodes;
    AmdNodeRecord node;
    std::shared_ptr<AmdCpuNode> smuNode;
    AffinityHelper affinity;
};

TEST_F(SimulatedAmdProviders, IdentifyAndDecodeOnEveryProcessor) {
    const long cpus = affinity.GetOnlineCpuCount();
    ASSERT_GT(cpus, 0);
    for (long cpu = 0; cpu < cpus; ++cpu) {
        SCOPED_TRACE(cpu);
        ASSERT_TRUE(affinity.SetAffinity(static_cast<uint64_t>(cpu)));
        const auto provider = ProviderFor(id, node, smuNode);
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->Initialize());
        EXPECT_EQ(provider->GetName(), expected->name);
        EXPECT_EQ(provider->GetCodename(), expected->codename);
        EXPECT_EQ(provider->GetRevision(), expected->revision);
        EXPECT_EQ(provider->GetPlatform(), expected->platform);
        EXPECT_EQ(provider->GetLithography(), expected->lithography);
        EXPECT_EQ(provider->GetTdp(), expected->tdp);
        EXPECT_EQ(provider->GetBaseRatio(), expected->baseRatio);
        EXPECT_EQ(provider->GetCoreRatio(), expected->ratio);
        EXPECT_EQ(provider->GetCoreVoltage(), expected->voltage);
        provider->RefreshRegisters();
        EXPECT_EQ(provider->GetCoreRatio(), expected->ratio) << "after a refresh";
    }
}

}  // namespace

TEST_F(SimulatedAmdProviders, NorthbridgeTemperaturesLieInTheDescribedRange) {
    const Thermals* thermals = SimulatedMachineRow(std::span<const Thermals>(kThermals));
    if (thermals == nullptr) GTEST_SKIP() << "no northbridge temperature sensor on this machine";
    ASSERT_EQ(nodes.size(), thermals->nodes.size());
    for (size_t k = 0; k < thermals->nodes.size(); ++k) {
        SCOPED_TRACE(k);
        const AmdNodeRecord& record = nodes[k];
        std::vector<std::unique_ptr<SensorTemperature>> sensors;
        if (thermals->cores < 0) sensors.push_back(std::make_unique<AmdCarrizoTempSensor>(smuNode));
        if (thermals->cores == 0) sensors.push_back(std::make_unique<AmdK10TempSensor>(static_cast<int>(k), record.function3));
        if (thermals->cores == 1) sensors.push_back(std::make_unique<AmdK8TempSensor>(record.function3, &id, -1));
        for (int8_t core = 0; thermals->cores == 2 && core < 2; ++core)
            sensors.push_back(std::make_unique<AmdK8TempSensor>(record.function3, &id, core));
        for (const auto& sensor : sensors) {
            SCOPED_TRACE(sensor->GetName());
            ASSERT_TRUE(sensor->Update(kernel));
            const auto [low, high] = thermals->nodes[k];
            EXPECT_GE(sensor->GetValue(), static_cast<int64_t>(low * 1000) - 250);
            EXPECT_LE(sensor->GetValue(), static_cast<int64_t>(high * 1000) + 250);
            if (thermals->wholeDegrees) {
                EXPECT_EQ(0, sensor->GetValue() % 1000);
            }
            EXPECT_FALSE(sensor->IsCritical());
        }
    }
}

TEST_F(SimulatedAmdProviders, BoostMultiplierHtcLimitAndApuBusClock) {
    const Thermals* thermals = SimulatedMachineRow(std::span<const Thermals>(kThermals));
    if (thermals == nullptr || thermals->htcLimit == 0) GTEST_SKIP() << "not a K10-class machine";
    ASSERT_TRUE(affinity.SetAffinity(0));
    const auto provider = ProviderFor(id, node, smuNode);
    ASSERT_TRUE(provider->Initialize());
    AmdK10HtcTempLimitProperty htc(node, provider);
    ASSERT_TRUE(htc.IsAvailable());
    EXPECT_EQ(htc.GetValue(), thermals->htcLimit);
    AmdCpuK10TurboClockRatioProperty boost(node, provider);
    EXPECT_EQ(boost.IsAvailable(), thermals->boost != 0);
    EXPECT_EQ(boost.GetValue(), thermals->boost);
    if (thermals->apuBusMhz > 0) {
        AmdApuSystemBusProvider bus(false, kernel);
        bus.Update(provider);
        EXPECT_NEAR(bus.GetBusClock(), thermals->apuBusMhz, 1.0f);
    }
}
