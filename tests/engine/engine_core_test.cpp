// The engine base: multiplier rounding, the core map and the result codes of Initialize.
#include "engine/ardentis.h"
#include "engine/create_engine.h"
#include "engine/via.h"

#include "fake_intel_machine.h"

#include <gtest/gtest.h>

namespace {

using ardentis::test::FakeIntelMachine;

// The cases pin rounding to a step of one over two to the shift. With shift 1 the step is 0.5, so
// 23.74 is 47.48 half-steps and falls to 47, giving 23.5. 23.75 is exactly 47.5 half-steps, and
// the half goes up to 48, giving 24. Shift 2 rounds 9.3 to the nearest quarter, 9.25.
TEST(RoundMultiplier, RoundsToTheStepWithHalvesUp) {
    struct Case {
        unsigned shift;
        float x;
        float expected;
    } cases[] = {
        {0, 23.6f, 24.0f}, {1, 23.6f, 23.5f}, {0, 23.4f, 23.0f}, {0, 23.5f, 24.0f},
        {1, 23.75f, 24.0f}, {1, 23.74f, 23.5f}, {2, 9.3f, 9.25f}, {0, 0.0f, 0.0f},
        {0, -3.0f, 0.0f},  // a negative quotient is no multiplier
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the streamed shift and input name the case that
        // failed.
        EXPECT_FLOAT_EQ(CArdentis::RoundMultiplier(c.shift, c.x), c.expected) << c.shift << " " << c.x;
    }
}

// Sets only the CPU number and the package, core and SMT position; every other field of
// CThreadInfo keeps its default.
CThreadIndex::CThreadInfo Thread(uint32_t cpu, uint16_t package, uint16_t core, uint8_t smt) {
    CThreadIndex::CThreadInfo info;
    info.cpu = cpu;
    info.location.package = package;
    info.location.core = core;
    info.location.thread = smt;
    return info;
}

std::vector<uint32_t> Cpus(const std::vector<CThreadIndex::CThreadInfo>& threads) {
    std::vector<uint32_t> cpus;
    for (const auto& t : threads) cpus.push_back(t.cpu);
    return cpus;
}

// Threads with the same package and core land in one entry, keyed by the lowest CPU number and
// listed in CPU order. CPUs 0 and 2 share core 0 and sit under key 0; CPUs 1 and 3 sit under key
// 1.
TEST(CoreMap, GroupsTheThreadsOfACoreUnderItsFirstThread) {
    // Two cores with two threads each, numbered core first (as Linux numbers them).
    CThreadIndex::CpuMap cpus;
    cpus[0] = Thread(0, 0, 0, 0);
    cpus[1] = Thread(1, 0, 1, 0);
    cpus[2] = Thread(2, 0, 0, 1);
    cpus[3] = Thread(3, 0, 1, 1);
    const CoreMap map = BuildCoreMap(cpus);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(Cpus(map.at(0)), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(Cpus(map.at(1)), (std::vector<uint32_t>{1, 3}));
}

// CPU 2 repeats core number 0 but on package 1, so it gets its own entry, making three. With one
// thread per core, each key equals its single CPU.
TEST(CoreMap, OneEntryPerCoreWithoutSmtAndPackagesKeptApart) {
    CThreadIndex::CpuMap cpus;
    cpus[0] = Thread(0, 0, 0, 0);
    cpus[1] = Thread(1, 0, 1, 0);
    cpus[2] = Thread(2, 1, 0, 0);  // same core number, other package
    const CoreMap map = BuildCoreMap(cpus);
    ASSERT_EQ(map.size(), 3u);
    for (const auto& [first, threads] : map) {
        EXPECT_EQ(Cpus(threads), (std::vector<uint32_t>{static_cast<uint32_t>(first)}));
    }
}

// Without the driver, Initialize returns 1 and neither refresh call may touch an MSR. Every query
// then gives its empty answer: false, 0 or an empty list.
TEST(EngineInitialize, MissingDriverGivesOneAndLeavesTheEngineInert) {
    FakeIntelMachine machine(0x206A7, 0xD);
    machine.kernel.driverLoaded = false;
    auto engine = machine.Engine();
    EXPECT_EQ(engine->Initialize(), 1);
    EXPECT_FALSE(engine->IsInitialized());
    engine->Refresh();
    engine->RefreshBlocking(false);
    EXPECT_EQ(machine.msrReads, 0);
    EXPECT_FALSE(engine->IsValidThread(0));
    EXPECT_EQ(engine->GetTemperature(0), 0.0f);
    EXPECT_EQ(engine->GetTjMax(0), 0);
    EXPECT_EQ(engine->GetMsrList(0)->GetCount(), 0);
}

TEST(EngineInitialize, UnsupportedDriverVersionGivesFour) {
    FakeIntelMachine machine(0x206A7, 0xD);
    machine.kernel.versionSupported = false;
    auto engine = machine.Engine();
    EXPECT_EQ(engine->Initialize(), 4);
    EXPECT_FALSE(engine->IsInitialized());
}

// A second Initialize after a successful one returns 0 with no new CPUID or MSR traffic. The
// topology index and thread records keep their addresses, so pointers taken after the first call
// still point at live data.
TEST(EngineInitialize, SecondCallDoesNothing) {
    FakeIntelMachine machine(0x206A7, 0xD);
    machine.SetMsr(0x19C, 0x88390000);
    auto engine = machine.Engine();
    ASSERT_EQ(engine->Initialize(), 0);
    const int cpuid = machine.cpuidCalls;
    const int reads = machine.msrReads;
    const CThreadIndex* topology = engine->GetTopologyIndex();
    const IntelThreadRecord* record = engine->GetRecord(0);
    EXPECT_EQ(engine->Initialize(), 0);
    EXPECT_EQ(machine.cpuidCalls, cpuid);
    EXPECT_EQ(machine.msrReads, reads);
    EXPECT_EQ(engine->GetTopologyIndex(), topology);
    EXPECT_EQ(engine->GetRecord(0), record);
}

TEST(CreateEngine, ChoosesByVendor) {
    FakeIntelMachine intel(0x206A7, 0xD);
    auto engine = CreateEngine(&intel.kernel);
    EXPECT_NE(dynamic_cast<CIntel*>(engine.get()), nullptr);

    FakeIntelMachine centaur(0x6F2, 0xA);
    centaur.SetVendor("CentaurHauls", 0xA);
    engine = CreateEngine(&centaur.kernel);
    EXPECT_NE(dynamic_cast<CVIA*>(engine.get()), nullptr);

    // The second string is one letter off the Intel vendor string, so only an exact match may pick
    // the Intel engine.
    for (const char* vendor : {"AuthenticAMD", "GenuineIotel"}) {
        FakeIntelMachine other(0x206A7, 0xD);
        // SetVendor takes a reference to a 13-byte array, which the const char* loop variable
        // cannot bind to, so each name is first copied into a zeroed buffer.
        char text[13] = {};
        std::strncpy(text, vendor, 12);
        other.SetVendor(reinterpret_cast<const char(&)[13]>(text), 0xD);
        EXPECT_EQ(CreateEngine(&other.kernel), nullptr) << vendor;
    }
    // A null kernel gives no engine rather than a dereference.
    EXPECT_EQ(CreateEngine(nullptr), nullptr);
}

}  // namespace
