// The device tree: aggregation over cores and packages, System::Init status codes, properties
// and children.
#include "model/cpu_package.h"
#include "model/property.h"
#include "model/sensor_types.h"
#include "model/system.h"
#include "support/fake_kernel_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A frequency sensor whose value is fixed in the constructor; Read reports success without reading
// anything, so the value never changes.
class FixedFrequency : public SensorFrequency {
public:
    explicit FixedFrequency(int64_t v) : SensorFrequency("clock", 1) { value = v; }
    bool Read(IKernelMode*) override { return true; }
};

// A package whose cores are given as the loads and clocks of their threads.
class ScriptedPackage : public CpuPackage {
public:
    // One thread as the test describes it: `load` goes straight into Thread::utilization and
    // `clock` becomes the value of that thread's FixedFrequency sensor.
    struct ThreadSpec {
        int64_t load;
        int64_t clock;
    };
    // The outer vector holds one entry per core and each inner vector holds that core's threads;
    // nothing is built until Build runs.
    ScriptedPackage(FakeKernelMode* kernel, std::vector<std::vector<ThreadSpec>> cores)
        : CpuPackage(0, "package", nullptr, false, kernel), spec_(std::move(cores)) {}

    void Update(IKernelMode*) override {}
    std::string FormatName(const std::string& brand) override { return brand; }
    // Each spec entry becomes one Block<Thread> appended to the inherited `cores`, with its
    // threads keyed 0, 1, 2… in spec order. Existing cores are not cleared first, so each call
    // appends another full set.
    int BuildTopology() override {
        for (const auto& threads : spec_) {
            auto core = std::make_shared<Block<Thread>>();
            // Keys restart at 0 for every core, so thread keys are numbered per core and not
            // across the package.
            int key = 0;
            for (const auto& t : threads) {
                Thread& thread = core->GetOrCreateChild(key++);
                thread.utilization = t.load;
                thread.frequencySensor = std::make_shared<FixedFrequency>(t.clock);
            }
            cores.push_back(core);
        }
        return 0;
    }
    void CreateSensors(IKernelMode*) override {}

    // Builds the cores without the locks and load sampling of Initialize.
    void Build() { BuildTopology(); }

private:
    std::vector<std::vector<ThreadSpec>> spec_;
};

class ScriptedSystem : public System {
public:
    ScriptedSystem(FakeKernelMode* kernel, std::vector<std::vector<std::vector<ScriptedPackage::ThreadSpec>>> packages)
        : System(CpuIdentification{}, kernel), kernelFake_(kernel), spec_(std::move(packages)) {}
    // Packages are built and stored even when `code` is nonzero, and `code` becomes this step's
    // result inside Init. `calls` lets a test check how often Init reaches this step.
    int CreatePackages() override {
        ++calls;
        for (const auto& cores : spec_) {
            auto package = std::make_shared<ScriptedPackage>(kernelFake_, cores);
            package->Build();
            packages.push_back(package);
        }
        return code;
    }
    int calls = 0;
    int code = 0;

private:
    FakeKernelMode* kernelFake_;
    std::vector<std::vector<std::vector<ScriptedPackage::ThreadSpec>>> spec_;
};

// A property with a chosen id and a fixed text in the Miscellaneous category that always reports
// itself available.
class NamedProperty : public Property {
public:
    NamedProperty(int id, std::string text) : Property("p", &InfoFieldType::Miscellaneous, id), text_(std::move(text)) {}
    std::string ToString() override { return text_; }
    bool IsAvailable() override { return true; }

private:
    std::string text_;
};

// Core 0 averages 33001 and 34000 to 33500.5, which truncates to 33500. The package averages its
// three core loads: (33500 + 0 + 100000) / 3 = 44500. The package clock is the fastest core
// (4200000), and a core's clock is its threads' shared 3600000.
TEST(Aggregation, LoadIsTheTruncatedAverageAndClockTheFastestCore) {
    FakeKernelMode kernel;
    ScriptedPackage package(&kernel, {{{33001, 3600000}, {34000, 3600000}},
                                      {{0, 4200000}},
                                      {{100000, 800000}}});
    package.Build();
    EXPECT_EQ(package.GetCores()[0]->GetUtilization(), 33500);
    EXPECT_EQ(package.GetUtilization(), (33500 + 0 + 100000) / 3);
    EXPECT_EQ(package.GetFrequency(), 4200000);
    EXPECT_EQ(package.GetCores()[0]->GetFrequency(), 3600000);
}

// With no cores, every aggregate answers 0 instead of dividing by a core count of zero.
TEST(Aggregation, EmptyPackageAnswersZero) {
    FakeKernelMode kernel;
    ScriptedPackage package(&kernel, {});
    package.Build();
    EXPECT_EQ(package.GetUtilization(), 0);
    EXPECT_EQ(package.GetFrequency(), 0);
    EXPECT_EQ(package.GetEffectiveFrequency(), 0);
    EXPECT_EQ(package.GetRatio(), 0);
}

// The vendor step's own code is passed through unchanged, and a successful step that yields zero
// cores still fails with kSystemNoProcessors.
TEST(SystemInit, StatusCodes) {
    struct Case {
        const char* what;
        bool loaded;
        bool supported;
        int createCode;
        size_t cores;
        int expected;
    } cases[] = {
        {"driver missing", false, true, 0, 1, kSystemDriverNotLoaded},
        {"driver too old", true, false, 0, 1, kSystemDriverVersionUnsupported},
        {"vendor model fails", true, true, kSystemOutOfMemory, 1, kSystemOutOfMemory},
        {"no cores", true, true, 0, 0, kSystemNoProcessors},
        {"ok", true, true, 0, 2, kSystemOk},
    };
    for (const auto& c : cases) {
        FakeKernelMode kernel;
        kernel.driverLoaded = c.loaded;
        kernel.versionSupported = c.supported;
        // `c.cores` cores of one thread each, all in a single package.
        std::vector<std::vector<ScriptedPackage::ThreadSpec>> cores(c.cores, {{0, 0}});
        ScriptedSystem system(&kernel, {cores});
        system.code = c.createCode;
        EXPECT_EQ(system.Init(), c.expected) << c.what;
    }
}

// The first package has two one-thread cores and the second has one, giving a core count of 3. The
// second Init returns 0 without building again. CPU children are the packages in creation order,
// and asking for a device type that has no children throws std::out_of_range.
TEST(SystemInit, SecondInitDoesNotCreatePackagesAgainAndListsThemAsChildren) {
    FakeKernelMode kernel;
    ScriptedSystem system(&kernel, {{{{0, 0}}, {{0, 0}}}, {{{0, 0}}}});
    ASSERT_EQ(system.Init(), 0);
    EXPECT_EQ(system.Init(), 0);
    EXPECT_EQ(system.calls, 1);
    EXPECT_EQ(system.GetCoreCount(), 3);
    const auto& cpus = system.GetChildren(DeviceType::CPU);
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0], system.GetPackages()[0]);
    EXPECT_EQ(cpus[1], system.GetPackages()[1]);
    EXPECT_THROW(system.GetChildren(DeviceType::GPU), std::out_of_range);
    EXPECT_THROW(system.GetChildren(DeviceType::SuperIO), std::out_of_range);
}

// Adding a property never replaces the one already listed. Lookup by id returns the most recent
// entry and nullptr for an unknown id. Properties never appear among any category's info fields.
TEST(DeviceProperties, LaterPropertyWithTheSameIdWinsTheMapAndBothStayListed) {
    FakeKernelMode kernel;
    ScriptedPackage package(&kernel, {});
    package.AddProperty(std::make_shared<NamedProperty>(7, "first"));
    package.AddProperty(std::make_shared<NamedProperty>(7, "second"));
    EXPECT_EQ(package.GetProperties().size(), 2u);
    EXPECT_EQ(package.GetProperty(7)->ToString(), "second");
    EXPECT_EQ(package.GetProperty(8), nullptr);
    for (const auto& [value, category] : InfoFieldType::All()) {
        EXPECT_TRUE(package.GetInfoFields(*category).empty()) << value;
    }
}

}  // namespace
