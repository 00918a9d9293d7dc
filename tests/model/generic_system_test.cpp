// The generic system on a machine whose processors each form one core of one package.
#include "model/bus_frequency_sensor.h"
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/generic_system.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <set>

namespace {

constexpr uint32_t kHtt = 1u << 28;
constexpr uint32_t kLogicalPerPackage = 64;

// Every processor reports its own number as APIC ID (the thread is pinned when asked), with
// room for 64 in one package and no second threads.
class OnePackageMachine : public ::testing::Test {
protected:
    void SetUp() override {
        cpu.Vendor(1, "SimulatedCPU");
        cpu.Leaf(0x80000000, 0, 0x80000004);
        cpu.Brand("  Simulated   Processor  ");
        cpu.Attach(kernel);
        auto described = kernel.cpuid;
        kernel.cpuid = [described](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
            if (leaf == 1) {
                const auto apic = static_cast<uint32_t>(sched_getcpu());
                *regs = CpuRegisters{0x906EA, apic << 24 | kLogicalPerPackage << 16, 0, kHtt};
                return true;
            }
            return described(regs, leaf, subleaf);
        };
        kernel.baseClockMhz = 100.0f;
        ReadCpuIdentification(&kernel, id);
    }

    FakeCpu cpu;
    FakeKernelMode kernel;
    CpuIdentification id;
};

TEST_F(OnePackageMachine, ProvidersForEveryThreadAndIdentificationForThePackage) {
    GenericSystem system(id, &kernel);
    ASSERT_EQ(0, system.Init());
    ASSERT_EQ(1u, system.GetPackages().size());
    const auto& package = system.GetPackages().front();
    EXPECT_EQ("Simulated   Processor", package->GetName()) << "the package keeps the brand as it is";
    EXPECT_EQ(0u, package->GetSource());
    EXPECT_EQ(&DeviceType::CPU, package->GetType());
    ASSERT_FALSE(package->GetCores().empty());
    EXPECT_EQ(static_cast<int64_t>(package->GetCores().size()), system.GetCoreCount());

    std::set<uint32_t> cpus;
    for (const auto& core : package->GetCores()) {
        ASSERT_EQ(1u, core->children.count(0));
        const auto& thread = core->children.at(0);
        ASSERT_TRUE(thread->provider);
        CpuRegisters leaf0;
        EXPECT_TRUE(thread->provider->GetCpuid(0, 0, leaf0)) << "CPUID cache filled";
        EXPECT_EQ("Simulated Processor", thread->provider->GetName()) << "a name keeps no run of blanks";
        EXPECT_EQ("Simulated   Processor", thread->provider->CpuHardwareProvider::GetName()) << "the brand does";
        EXPECT_FALSE(thread->frequencySensor) << "threads get no sensors";
        EXPECT_FALSE(thread->temperatureSensor);
        cpus.insert(thread->info.cpu);
    }
    EXPECT_EQ(package->GetCores().size(), cpus.size()) << "one core per processor";

    ASSERT_EQ(2u, package->GetProperties().size());
    EXPECT_EQ("0x906EA", package->GetProperty(PropertyId::Cpuid)->ToString());
    EXPECT_EQ("Simulated Processor", package->GetProperty(PropertyId::ProcessorModel)->ToString());

    const auto& clocks = package->GetInfoFields(InfoFieldType::Frequency);
    ASSERT_EQ(1u, clocks.size());
    auto* bus = dynamic_cast<BusFrequencySensor*>(clocks.front().get());
    ASSERT_NE(nullptr, bus);
    EXPECT_EQ(100000, bus->GetValue()) << "updated once while initialising";
    EXPECT_TRUE(package->GetInfoFields(InfoFieldType::Temperature).empty());
    EXPECT_TRUE(package->GetInfoFields(InfoFieldType::Utilization).empty());

    // The bus clock is measured after the sensors of a pass: the sensor shows it one pass later.
    kernel.baseClockMhz = 133.0f;
    package->Update(&kernel);
    EXPECT_EQ(100000, bus->GetValue());
    package->Update(&kernel);
    EXPECT_EQ(133000, bus->GetValue());
}

TEST_F(OnePackageMachine, NoNameWithoutABrand) {
    id.brand.clear();
    GenericSystem system(id, &kernel);
    ASSERT_EQ(0, system.Init());
    const auto& package = system.GetPackages().front();
    EXPECT_TRUE(package->GetProperty(PropertyId::Cpuid));
    EXPECT_FALSE(package->GetProperty(PropertyId::ProcessorModel));
}

TEST_F(OnePackageMachine, DriverAbsenceIsReportedBeforeAnyPackageIsBuilt) {
    kernel.driverLoaded = false;
    GenericSystem system(id, &kernel);
    EXPECT_EQ(1, system.Init());
    EXPECT_TRUE(system.GetPackages().empty());
}

// Every processor reports itself as the second thread of a core (APIC ID 2 x n + 1 with two
// threads per core): no core ever shows its first thread.
TEST(GenericSystemTopologyTest, CoresWhoseFirstThreadNeverTurnsUpAreLeftOut) {
    FakeCpu cpu;
    cpu.Vendor(4, "GenuineIntel");
    cpu.Leaf(4, 0, (kLogicalPerPackage / 2 - 1) << 26 | 1u << 14 | 0x121);  // 32 cores, 2 threads each
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    auto described = kernel.cpuid;
    kernel.cpuid = [described](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
        if (leaf == 1) {
            const auto apic = 2 * static_cast<uint32_t>(sched_getcpu()) + 1;
            *regs = CpuRegisters{0x906EA, apic << 24 | kLogicalPerPackage << 16, 0, kHtt};
            return true;
        }
        return described(regs, leaf, subleaf);
    };
    CpuIdentification id;
    ReadCpuIdentification(&kernel, id);
    GenericSystem system(id, &kernel);
    EXPECT_EQ(2, system.Init()) << "no cores found";
    ASSERT_EQ(1u, system.GetPackages().size());
    EXPECT_TRUE(system.GetPackages().front()->GetCores().empty());
}

// Firmware that gives every processor the same APIC ID: all of them claim to be the first
// thread of one core, which is listed once.
TEST(GenericSystemTopologyTest, ACoreClaimedByEveryProcessorIsListedOnce) {
    FakeCpu cpu;
    cpu.Vendor(1, "SimulatedCPU");
    cpu.Leaf(1, 0, 0x906EA, kLogicalPerPackage << 16, 0, kHtt);
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    CpuIdentification id;
    ReadCpuIdentification(&kernel, id);
    GenericSystem system(id, &kernel);
    ASSERT_EQ(0, system.Init());
    EXPECT_EQ(1u, system.GetPackages().front()->GetCores().size());
    EXPECT_EQ(1, system.GetCoreCount());
}

}  // namespace
