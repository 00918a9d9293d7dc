// The vendor system of the running program on simulated machines: run under
// "scripts/simrun <machine> --", System::Instance reads the machine's CPUID, the legacy engine
// and the register providers reach the driver core over /dev/pelmix_drv. The expected
// values come from the descriptions in sim/machines/. Without a simulated machine these tests
// are skipped.
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/generic_system.h"
#include "model/legacy_system.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Expected results for one simulated machine, chosen by matching PELMIX_SIM_MACHINE against
// machine.
struct MachineExpectation {
    const char* machine;
    const char* brand;
    size_t cores;
    size_t threadsPerCore;
    std::vector<std::string> powerSensors;
    // Compared with the text of the package's TjMax property.
    const char* tjMax;
    std::vector<int> criticalCores;  // core positions held at TjMax with PROCHOT
};

const MachineExpectation kMachines[] = {
    // Penryn notebook: no RAPL, TjMax 105 from the mobile rules.
    {"core2-mobile", "Intel(R) Core(TM)2 Duo CPU     T9600  @ 2.80GHz", 2, 1, {}, "105", {}},
    // i7-2600K: package, core and graphics energy counters; no DRAM counter on a desktop.
    // Core 2 sits at TjMax with PROCHOT.
    {"sandy-bridge-desktop", "Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz", 4, 2,
     {"Package Power", "IA Cores", "iGPU"}, "100", {2}},
};

// Returns nullptr when the variable is unset or names no row, which SetUp turns into a skip.
const MachineExpectation* CurrentMachine() {
    const char* name = std::getenv("PELMIX_SIM_MACHINE");
    if (name == nullptr) {
        return nullptr;
    }
    for (const MachineExpectation& m : kMachines) {
        if (std::strcmp(m.machine, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

// Keeps the order in which the package lists its fields, so a comparison with powerSensors also
// checks that order.
std::vector<std::string> NamesOf(CpuPackage& package, const InfoFieldType& type) {
    std::vector<std::string> names;
    for (const auto& field : package.GetInfoFields(type)) names.push_back(field->GetName());
    return names;
}

class VendorSystemOnSimulatedMachine : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        if (expected == nullptr) {
            // With ARDENTIS_MODEL_ON_SIMULATED_MACHINE set, a machine with no row fails instead of
            // skipping, so such a run cannot pass by skipping everything.
            ASSERT_EQ(std::getenv("ARDENTIS_MODEL_ON_SIMULATED_MACHINE"), nullptr)
                << "no expectations for machine "
                << (std::getenv("PELMIX_SIM_MACHINE") ? std::getenv("PELMIX_SIM_MACHINE") : "(none)");
            GTEST_SKIP() << "not running on one of the simulated machines";
        }
        system = System::Instance();
        // Later tests use package, so Init must succeed and find exactly one package.
        ASSERT_EQ(0, system->Init());
        ASSERT_EQ(1u, system->GetPackages().size());
        package = system->GetPackages().front().get();
    }
    // Destroying the systems after each test makes the next one start with a fresh Instance and
    // Init.
    void TearDown() override { DestroySystems(); }

    const MachineExpectation* expected = nullptr;
    System* system = nullptr;
    CpuPackage* package = nullptr;
};

TEST_F(VendorSystemOnSimulatedMachine, TheLegacySystemModelsEveryCoreAndThread) {
    ASSERT_NE(nullptr, dynamic_cast<LegacySystem*>(system));
    EXPECT_EQ(expected->brand, package->GetName());
    ASSERT_EQ(expected->cores, package->GetCores().size());
    for (size_t c = 0; c < expected->cores; ++c) {
        SCOPED_TRACE(c);
        // children is keyed by thread number; begin()->second is the core's first thread.
        const auto& threads = package->GetCores()[c]->children;
        ASSERT_EQ(expected->threadsPerCore, threads.size());
        const auto& first = threads.begin()->second;
        EXPECT_EQ("Core #" + std::to_string(c) + " Temperature", first->temperatureSensor->GetName());
        for (const auto& [t, thread] : threads) {
            EXPECT_TRUE(thread->provider);
            // The threads of one core share a single temperature sensor object.
            EXPECT_EQ(first->temperatureSensor, thread->temperatureSensor) << "thread " << t << " shares the core's";
        }
    }
    // One load sensor per thread plus one for the package: 4 cores × 2 threads + 1 = 9 on the
    // desktop, 2 × 1 + 1 = 3 on the notebook.
    EXPECT_EQ(expected->cores * expected->threadsPerCore + 1, NamesOf(*package, InfoFieldType::Utilization).size());
    // On the notebook the expected list is empty, so no power field may exist.
    EXPECT_EQ(expected->powerSensors, NamesOf(*package, InfoFieldType::Power));
    const auto& tjMax = package->GetProperty(PropertyId::TjMax);
    ASSERT_TRUE(tjMax);
    EXPECT_EQ(expected->tjMax, tjMax->ToString());
}

TEST_F(VendorSystemOnSimulatedMachine, UpdatesReadTemperaturesAndPowerFromTheMachine) {
    // Without the pause the power readings would not be above zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the energy counters move
    package->Update(system->GetKernel());
    for (size_t c = 0; c < expected->cores; ++c) {
        SCOPED_TRACE(c);
        const auto& sensor = package->GetCores()[c]->children.begin()->second->temperatureSensor;
        EXPECT_GT(sensor->GetValue(), 0);
        bool critical = false;
        // True only when c is listed in criticalCores, so core 2 on the desktop and no core on the
        // notebook.
        for (const int core : expected->criticalCores) critical = critical || core == static_cast<int>(c);
        // A core held at TjMax must report both critical and warning, and every other core
        // neither.
        EXPECT_EQ(critical, sensor->IsCritical());
        EXPECT_EQ(critical, sensor->HasWarning());
    }
    for (const auto& field : package->GetInfoFields(InfoFieldType::Power)) {
        SCOPED_TRACE(field->GetName());
        EXPECT_GT(static_cast<Sensor&>(*field).GetValue(), 0);
    }
}

TEST_F(VendorSystemOnSimulatedMachine, TheGenericSystemCachesCpuidOfEveryThread) {
    // Builds and initialises the generic system beside the vendor system set up by SetUp.
    GenericSystem* generic = GenericSystem::Instance();
    ASSERT_EQ(0, generic->Init());
    ASSERT_EQ(1u, generic->GetPackages().size());
    auto& genericPackage = *generic->GetPackages().front();
    ASSERT_EQ(expected->cores, genericPackage.GetCores().size());
    // The brand, with its runs of blanks made one.
    EXPECT_EQ(std::regex_replace(std::string(expected->brand), std::regex(" +"), " "),
              genericPackage.GetProperty(PropertyId::ProcessorModel)->ToString());
    // Both systems must produce the same CPUID text.
    EXPECT_EQ(package->GetProperty(PropertyId::Cpuid)->ToString(),
              genericPackage.GetProperty(PropertyId::Cpuid)->ToString());
}

}  // namespace
