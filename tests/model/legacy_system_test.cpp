// The legacy system around the Intel engine, on a Sandy Bridge whose processors each form one
// core of one package.
#include "engine/ardentis.h"
#include "engine/fake_intel_machine.h"
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/legacy_cpu_package.h"
#include "model/legacy_system.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_types.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ardentis::test;

// Bit 28 of the fourth register of the leaf-1 answer built below.
constexpr uint32_t kHtt = 1u << 28;
// Logical processors per package, placed at bit 16 of the leaf-1 answer's second register.
constexpr uint32_t kLogical = 64;

// An i7-2600K: digital sensor at 43 degrees below a TjMax of 100, 1.0 V, RAPL with a
// package energy counter, unhalted-cycle counters. Every processor reports its own number
// as APIC ID.
struct SandyBridgeMachine : FakeIntelMachine {
    // First the fixed leaves, brand and register values are set, and then the leaf-1 handler is
    // replaced. The order matters because the new handler forwards every other leaf to the one
    // captured at that point.
    SandyBridgeMachine() : FakeIntelMachine(0x206A7, 0xD) {
        // `kLogical - 1` is shifted to bit 26 of leaf 4.
        SetLeaf(4, (kLogical - 1) << 26 | 0x121, 0, 0, 0);
        SetLeaf(6, kLeaf6Dts | kLeaf6Turbo | kLeaf6PackageThermal, 0, 0, 0);
        SetBrand("       Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz");
        SetMsr(0x198, 0x2000, 0x2200);
        SetMsr(0x19C, ThermStatus(true, 57, false));
        SetMsr(0x1A2, TemperatureTarget(100, 5));
        SetMsr(0xCE, 0, 0x2200);
        SetMsr(0x606, 0xA0E03);
        SetMsr(0x614, 760);
        SetMsr(0x611, 0x12345678);
        SetMsr(0x610, 0x00DD8000);
        SetMsr(0x17, 0x00040000, 0);
        SetMsr(0x1A0, 0x850089);
        SetMsr(0x1B1, ThermStatus(true, 50, false));
        SetMsr(0x30A, 1000000);
        SetMsr(0x30B, 1000000);
        // Only leaf 1 is answered here, with the calling processor's number from sched_getcpu
        // shifted to bit 24 as the APIC ID. The answer depends on which processor the caller is
        // running on at that moment.
        auto described = kernel.cpuid;
        kernel.cpuid = [described](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
            if (leaf == 1) {
                const auto apic = static_cast<uint32_t>(sched_getcpu());
                *regs = CpuRegisters{0x206A7, apic << 24 | kLogical << 16, 1u << 7, kHtt};
                return true;
            }
            return described(regs, leaf, subleaf);
        };
    }

    // A legacy system on this machine, with the machine's answers about readable MSRs.
    std::unique_ptr<LegacySystem> System() {
        // Identification is read once, here, so brand and leaf changes must be made before this
        // call. Both lambdas capture `this`, so the machine must outlive the system, and later
        // SetMsr calls change what the readability test answers.
        CpuIdentification id;
        ReadCpuIdentification(&kernel, id);
        auto system = std::make_unique<LegacySystem>(id, &kernel);
        system->SetEngineFactory([this](IKernelMode*) { return std::unique_ptr<CArdentis>(Engine()); });
        system->SetMsrReadableTest([this](uint32_t msr) { return msrs.count(msr) != 0; });
        return system;
    }
};

// Names in the order the package lists its info fields of that type.
std::vector<std::string> NamesOf(CpuPackage& package, const InfoFieldType& type) {
    std::vector<std::string> names;
    for (const auto& field : package.GetInfoFields(type)) names.push_back(field->GetName());
    return names;
}

// Utilization lists the package load first and then one load per core's first thread, giving
// coreCount + 1 entries. Frequency lists the bus clock, then one instantaneous clock per core,
// then one effective clock per core whose provider knows a base ratio.
TEST(LegacySystemTest, WrapsTheEngineIntoOnePackageWithSensorsPerCore) {
    SandyBridgeMachine machine;
    auto system = machine.System();
    ASSERT_EQ(0, system->Init());
    ASSERT_EQ(1u, system->GetPackages().size());
    auto& package = *system->GetPackages().front();
    EXPECT_EQ("Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz", package.GetName());
    const size_t coreCount = package.GetCores().size();
    ASSERT_GE(coreCount, 1u);
    EXPECT_EQ(static_cast<int64_t>(coreCount), system->GetCoreCount());

    std::set<uint32_t> cpus;
    size_t effectiveClocks = 0;
    for (size_t c = 0; c < coreCount; ++c) {
        SCOPED_TRACE(c);
        const auto& thread = package.GetCores()[c]->children.at(0);
        cpus.insert(thread->info.cpu);
        ASSERT_TRUE(thread->provider);
        ASSERT_TRUE(thread->temperatureSensor);
        EXPECT_EQ("Core #" + std::to_string(c) + " Temperature", thread->temperatureSensor->GetName());
        // Values are in millidegrees: TjMax 100 minus the status reading of 57 gives 43 degrees,
        // which is 43000.
        EXPECT_EQ(43000, thread->temperatureSensor->GetValue());
        EXPECT_FALSE(thread->temperatureSensor->IsCritical());
        EXPECT_TRUE(thread->frequencySensor);
        EXPECT_TRUE(thread->ratioSensor);
        uint64_t counter = 0;
        EXPECT_TRUE(thread->provider->GetMsr(0x30B, counter)) << "the engine's registers are cached";
        // The counters are cached; the effective clock also needs the engine's base multiplier.
        const bool hasBaseRatio = thread->provider->GetBaseRatio() > 0;
        EXPECT_EQ(hasBaseRatio, static_cast<bool>(thread->effectiveFrequencySensor));
        effectiveClocks += hasBaseRatio ? 1 : 0;
    }
    EXPECT_EQ(coreCount, cpus.size());

    EXPECT_EQ(coreCount, package.GetInfoFields(InfoFieldType::Temperature).size());
    EXPECT_EQ(coreCount, package.GetInfoFields(InfoFieldType::Voltage).size()) << "1.0 V reported";
    EXPECT_EQ(std::vector<std::string>{"Package Power"}, NamesOf(package, InfoFieldType::Power))
        << "the only energy counter present";
    const auto loads = NamesOf(package, InfoFieldType::Utilization);
    ASSERT_EQ(coreCount + 1, loads.size());
    EXPECT_EQ("Package Load", loads.front());
    EXPECT_EQ("Core #0 Thread #0 Load", loads[1]);
    const auto clocks = NamesOf(package, InfoFieldType::Frequency);
    ASSERT_EQ(1 + coreCount + effectiveClocks, clocks.size());
    EXPECT_EQ("Bus Frequency (Bclk)", clocks.front());
    EXPECT_EQ("Core #0 Instantaneous Frequency", clocks[1]);
    if (effectiveClocks != 0) {
        EXPECT_EQ("Core #0 Thread #0 Effective Frequency", clocks[2]);
    }
}

// The first property is the Cpuid. TjMax is stored in millidegrees (100000) but printed as whole
// degrees ("100").
TEST(LegacySystemTest, PropertiesOfTheFirstThreadInDisplayOrder) {
    SandyBridgeMachine machine;
    auto system = machine.System();
    ASSERT_EQ(0, system->Init());
    auto& package = *system->GetPackages().front();
    std::vector<int> ids;
    for (const auto& property : package.GetProperties()) ids.push_back(property->GetId());
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(PropertyId::Cpuid, ids.front());
    EXPECT_EQ("0x206A7", package.GetProperty(PropertyId::Cpuid)->ToString());
    const auto& tjMax = package.GetProperty(PropertyId::TjMax);
    ASSERT_TRUE(tjMax);
    EXPECT_EQ("Maximum Junction Temperature (TjMax)", tjMax->GetName());
    EXPECT_EQ("100", tjMax->ToString());
    EXPECT_EQ(100000, std::dynamic_pointer_cast<ValueProperty>(tjMax)->GetValue());
    EXPECT_FALSE(package.GetProperty(PropertyId::TemperatureLimit)) << "the Intel engine reports TjMax, not TCase";
    EXPECT_FALSE(package.GetProperty(PropertyId::CodeName)) << "the legacy provider knows no code name";
}

// An engine whose tables name nothing (a vendor's part it does not know).
struct NamelessEngine : CIntel {
    using CIntel::CIntel;
    // Returns a zero-filled one-character buffer, so every processor name this engine gives is
    // empty.
    EngineText GetProcessorName(int) override { return EngineText(new char[1]()); }
};

// The engine supplies no name, so the model comes from the brand. "(R)", "(TM)", "CPU" and the "@
// 3.40GHz" clock are dropped and runs of blanks collapse to one.
TEST(LegacySystemTest, APackageTheEngineCannotNameShowsItsCleanedBrand) {
    SandyBridgeMachine machine;
    machine.SetBrand("Intel(R) Core(TM) i7-2600K   CPU @ 3.40GHz");
    CpuIdentification id;
    ReadCpuIdentification(&machine.kernel, id);
    LegacySystem system(id, &machine.kernel);
    system.SetEngineFactory([&machine](IKernelMode*) {
        auto engine = std::make_unique<NamelessEngine>(&machine.kernel);
        // This engine is built outside Engine(), so it needs its own readability query and an
        // empty PCI enumeration.
        engine->SetMsrReadabilityQuery([&machine](uint32_t msr) { return machine.msrs.count(msr) > 0; });
        engine->SetPciEnumerator([](IKernelMode*, uint32_t) { return std::vector<PciFunctionIdentity>{}; });
        return std::unique_ptr<CArdentis>(std::move(engine));
    });
    system.SetMsrReadableTest([&machine](uint32_t msr) { return machine.msrs.count(msr) != 0; });
    ASSERT_EQ(0, system.Init());
    const auto& model = system.GetPackages().front()->GetProperty(PropertyId::ProcessorModel);
    ASSERT_TRUE(model) << "every package has a processor model";
    EXPECT_EQ("Intel Core i7 2600K", model->ToString());
}

// A critical reading moves the value to 90000 and sets both flags. Back at 43000, the critical
// flag clears but the warning stays set.
TEST(LegacySystemTest, UpdateFollowsTheEngineIntoCriticalStateAndLatchesTheWarning) {
    SandyBridgeMachine machine;
    auto system = machine.System();
    ASSERT_EQ(0, system->Init());
    auto& package = *system->GetPackages().front();
    const auto& sensor = package.GetCores().front()->children.at(0)->temperatureSensor;

    machine.SetMsr(0x19C, ThermStatus(true, 10, true) | 1u << 4);  // 90 degrees, critical
    package.Update(&machine.kernel);
    EXPECT_EQ(90000, sensor->GetValue());
    EXPECT_TRUE(sensor->IsCritical());
    EXPECT_TRUE(sensor->HasWarning());

    machine.SetMsr(0x19C, ThermStatus(true, 57, false));
    package.Update(&machine.kernel);
    EXPECT_EQ(43000, sensor->GetValue());
    EXPECT_FALSE(sensor->IsCritical());
    EXPECT_TRUE(sensor->HasWarning()) << "latched";
}

// A factory that returns no engine makes Init return 2 without creating any package.
TEST(LegacySystemTest, EngineFailuresAndVendorsWithoutEngineAreReported) {
    SandyBridgeMachine machine;
    auto system = machine.System();
    system->SetEngineFactory([](IKernelMode*) { return std::unique_ptr<CArdentis>(); });
    EXPECT_EQ(2, system->Init()) << "no engine for the vendor: no processors";
    EXPECT_TRUE(system->GetPackages().empty());
}

// Families 5 and 6 use the legacy topology, and family 15 does not.
TEST(LegacySystemTest, TopologyFlagFollowsTheFamily) {
    const struct {
        uint16_t family;
        bool legacy;
    } cases[] = {{5, true}, {6, true}, {15, false}};
    for (const auto& c : cases) {
        CpuIdentification id;
        id.family = c.family;
        EXPECT_EQ(c.legacy, LegacyCpuPackage::UsesLegacyTopology(id)) << "family " << c.family;
    }
}

}  // namespace
