// The simulated machine itself: descriptions, per-processor answers, live registers and
// refusals, as the driver core and the preload library see them through the glue.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;

// Only .machine files count, and a machine's name must equal its file stem; requiring more than 40
// catches a wrong or empty directory.
TEST_F(CoreTest, EveryShippedMachineLoads) {
    int machines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sim::MachinesDirectory())) {
        if (entry.path().extension() != ".machine") continue;
        const std::string name = entry.path().stem().string();
        std::string error;
        EXPECT_TRUE(sim::LoadMachine(name, &error)) << error;
        EXPECT_EQ(sim::MachineName(), name) << "a machine's name is its file's";
        machines++;
    }
    EXPECT_GT(machines, 40);
}

// With the variable unset the default is the 16-processor intel-desktop; set, it names the machine
// to load. It is unset again so later tests get the default.
TEST_F(CoreTest, DefaultMachineIsTheIntelDesktop) {
    std::string error;
    unsetenv("PELMIX_SIM_MACHINE");
    ASSERT_TRUE(sim::LoadDefaultMachine(&error)) << error;
    EXPECT_EQ(sim::MachineName(), "intel-desktop");
    EXPECT_EQ(sim::CpuCount(), 16);
    setenv("PELMIX_SIM_MACHINE", "core2-duo", 1);
    ASSERT_TRUE(sim::LoadDefaultMachine(&error)) << error;
    EXPECT_EQ(sim::CpuCount(), 2);
    unsetenv("PELMIX_SIM_MACHINE");
}

// Each refusal must carry its reason with the line number counted from 1; the reason is matched as
// a substring, so a case can give just its start.
TEST_F(CoreTest, BadDescriptionsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"cpus 2\nfrobnicate 1\n", "line 2: unknown directive 'frobnicate'"},
        {"cpus 2\ncpu 5 load 10\n", "line 2: processor list '5' is outside the machine"},
        {"cpus 1\nmsr 0x10 live sparkle\n", "line 2: unknown live kind 'sparkle'"},
        {"cpus 1\ncpuid 1 = 1 2 3\n", "line 2: cpuid needs"},
        {"cpus 1\nmsr 0x10 12x\n", "line 2: '12x' is not a number"},
        {"cpus 1\npci 00:00.0 8086:1234\npci-config 00:00.0 0xFF 01 02\n", "line 3: offset beyond"},
        {"cpus 1\ndata-fabric 0 1022:1440\n", "line 2: data-fabric needs root-bus"},
        {"cpus 1\nnode 1 pci 00:00.0 1022:1480\n", "line 2: 'pci' is not per node"},
        {"cpus 1\nnode 0 smn 0x59800 live sparkle\n", "line 2: unknown live kind 'sparkle'"},
        // What no machine can have.
        {"cpus 2\nmsr 0x611 live energy watts=-100\n", "line 2: 'watts' must not be negative"},
        {"cpus 2\nmsr 0x611 live energy watts=10 load-watts=-1\n", "line 2: 'load-watts' must not be negative"},
        {"cpus 2\nmsr 0x19C live thermal tjmax=-5 min=40 max=60\n", "line 2: 'tjmax' must not be negative"},
        {"cpus 2\nmsr 0x19C live thermal min=90 max=10\n", "line 2: 'min' 90 lies above 'max' 10"},
        {"cpus 2\nmsr 0x10 live counter hz=0\n", "line 2: 'hz' must be above 0"},
        {"cpus 2\nmsr 0x10 live counter hz=-3.8e9\n", "line 2: 'hz' must be above 0"},
        {"cpus 1\nnode 0 smu generation=matisse version=0x240803 table-base=0x1000 slots=0 core-watts=9:1\n",
         "line 2: 'core-watts' runs from above its end"},
        {"cpus 2\napic-ids 0 0\n", "line 2: APIC ID 0 is given to processors 0 and 1"},
        {"cpus 2\napic-ids 0\n", "line 2: apic-ids needs one id per processor"},
        {"cpus 2\napic bus-mhz=0\n", "line 2: apic: bus-mhz must be above 0"},
        {"cpus 2\nuptime -5\n", "line 2: uptime must not be negative"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::LoadMachineText(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// On intel-desktop, processors 0 to 7 get even APIC IDs 2 x cpu and processors 8 to 15 get odd
// ones 2 x (cpu - 8) + 1, so 8 gives 1 and 15 gives 15. Both leaf 1 EBX bits 31:24 and leaf 0xB
// subleaf 1 EDX must show the ID.
TEST_F(CoreTest, CpuidTemplateAnswersWithEachProcessorsApicId) {
    LoadMachine("intel-desktop");
    u32 regs[4];
    for (int cpu : {0, 1, 8, 15}) {
        sim::SetCurrentCpu(cpu);
        uint32_t apicId = cpu < 8 ? 2 * cpu : 2 * (cpu - 8) + 1;
        pelmix_cpuid(1, 0, regs);
        EXPECT_EQ(regs[0], 0x000A0655u);
        EXPECT_EQ(regs[1] >> 24, apicId) << cpu;
        pelmix_cpuid(0xB, 1, regs);
        EXPECT_EQ(regs[1], 16u);
        EXPECT_EQ(regs[3], apicId) << cpu;
    }
    pelmix_cpuid(0x80000002, 0, regs);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(regs), 16), "Intel(R) Core(TM");
}

// The unprefixed cpuid and msr lines apply to every processor, and the "cpu 1" lines replace them
// on processor 1 only.
TEST_F(CoreTest, PerProcessorLinesOverrideTheTemplate) {
    LoadMachine("cpus 2\ncpuid 6 = 1 2 3 4\ncpu 1 cpuid 6 = 5 6 7 8\nmsr 0x1A2 0x640000\ncpu 1 msr 0x1A2 0x5F0000\n");
    u32 regs[4];
    u64 value = 0;
    sim::SetCurrentCpu(1);
    pelmix_cpuid(6, 0, regs);
    EXPECT_EQ(regs[0], 5u);
    ASSERT_EQ(ReadMsr(0x1A2, &value), 0);
    EXPECT_EQ(value, 0x5F0000u);
    sim::SetCurrentCpu(0);
    pelmix_cpuid(6, 0, regs);
    EXPECT_EQ(regs[0], 1u);
    ASSERT_EQ(ReadMsr(0x1A2, &value), 0);
    EXPECT_EQ(value, 0x640000u);
}

// A write made on processor 2 stays there, and processor 3 still reads the machine's initial
// 0x850089. A read-only register refuses writes, and an absent one refuses both reads and writes.
TEST_F(CoreTest, WritableMsrsKeepAValuePerProcessorAndOthersRefuseWrites) {
    LoadMachine("intel-desktop");
    u64 value = 0;
    sim::SetCurrentCpu(2);
    EXPECT_EQ(WriteMsr(0x1A0, 0x1234), 0);
    ASSERT_EQ(ReadMsr(0x1A0, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    sim::SetCurrentCpu(3);
    ASSERT_EQ(ReadMsr(0x1A0, &value), 0);
    EXPECT_EQ(value, 0x850089u);
    EXPECT_NE(WriteMsr(0x1A2, 0), 0);   // read-only
    EXPECT_NE(ReadMsr(0x1234, &value), 0);  // absent
    EXPECT_NE(WriteMsr(0x1234, 0), 0);
}

// Each refusal has to come back as a nonzero status, a null mapping or all ones rather than a
// crash. The device check takes a device shifted left by 3 with function 0.
TEST_F(CoreTest, RefusalsNeverCrash) {
    LoadMachine("core2-duo");
    u64 value64 = 0;
    u32 value32 = 0;
    uint8_t bytes[16];
    EXPECT_NE(ReadMsr(0x611, &value64), 0);          // no RAPL on this machine
    EXPECT_NE(ReadMsr(0x832, &value64), 0);          // no x2APIC mode
    EXPECT_NE(ReadPhysicalPort32(0x1808, &value32), 0);
    EXPECT_NE(ReadMemorySpace(0xE0000000ull, bytes, 4), 0);  // no ECAM
    EXPECT_NE(ReadMemorySpace(0x0FFFF8ull, bytes, 16), 0);   // runs past low memory
    EXPECT_EQ(pelmix_ioremap_cache(0xE0000000ull, 256), nullptr);
    EXPECT_EQ(pelmix_mmio_read32(bytes), 0xFFFFFFFFu);       // not a mapping
    const void* table = nullptr;
    EXPECT_NE(pelmix_acpi_get_table("MCFG", 0, &table), 0);
    EXPECT_EQ(pelmix_pci_device_exists(0, 0x1F << 3), 1u);
    EXPECT_EQ(pelmix_pci_device_exists(0, 0x1E << 3), 0u);
}

// Time is in nanoseconds: 10 µs adds 35.8 ticks to 0xFFFFF0, giving 0x1000013.8, which wraps to
// about 0x13 in 24 bits. 1 ms adds 3,800,000 TSC ticks, and one second lifts the energy counter
// past its 32-bit top.
TEST_F(CoreTest, LiveCountersFollowTheClockAndOverrides) {
    LoadMachine("intel-desktop");
    sim::UseManualClock();
    u32 pm = 0;
    sim::SetPmTimer(0xFFFFF0);
    ASSERT_EQ(ReadPhysicalPort32(0x1808, &pm), 0);
    EXPECT_EQ(pm, 0xFFFFF0u);
    sim::AdvanceClock(10000);  // 10 µs = 35.8 PM ticks: wraps at 24 bits
    ASSERT_EQ(ReadPhysicalPort32(0x1808, &pm), 0);
    EXPECT_NEAR(pm, 0x000013u, 1);

    u64 tsc0 = 0, tsc1 = 0;
    ASSERT_EQ(ReadMsr(0x10, &tsc0), 0);
    sim::AdvanceClock(1000000);
    ASSERT_EQ(ReadMsr(0x10, &tsc1), 0);
    EXPECT_EQ(tsc1 - tsc0, 3800000u);

    ASSERT_TRUE(sim::SetMsr(0, 0x611, 0xFFFFFF00));
    u64 energy = 0;
    sim::AdvanceClock(1000000000);
    ASSERT_EQ(ReadMsr(0x611, &energy), 0);
    EXPECT_LT(energy, 0xFFFFFF00u);  // 32-bit counter wrapped
}

// Processor 3 at 80 % and 4.7e9 per second gives 0.8 x 10 x 4.7e9 = 3.76e10 APERF ticks in 10 s.
// Jiffies run at 100 a second, so 1000 in all, 800 of them busy, while processor 4 gains 60 busy.
TEST_F(CoreTest, BusyCountersAndJiffiesFollowTheLoad) {
    LoadMachine("intel-desktop");
    sim::UseManualClock();
    sim::CpuTimes before3 = sim::Jiffies(3), before4 = sim::Jiffies(4);
    u64 aperf0 = 0, aperf1 = 0;
    sim::SetCurrentCpu(3);
    ASSERT_EQ(ReadMsr(0xE8, &aperf0), 0);
    sim::AdvanceClock(10ull * 1000000000);
    ASSERT_EQ(ReadMsr(0xE8, &aperf1), 0);
    EXPECT_NEAR(double(aperf1 - aperf0), 0.80 * 10 * 4.7e9, 1e6);  // cpu 3 runs at 80 %
    sim::CpuTimes after3 = sim::Jiffies(3), after4 = sim::Jiffies(4);
    EXPECT_NEAR(double(after3.Total() - before3.Total()), 1000, 1);
    EXPECT_NEAR(double(after3.Busy() - before3.Busy()), 800, 1);
    EXPECT_NEAR(double(after4.Busy() - before4.Busy()), 60, 1);
    EXPECT_NE(sim::ProcStat().find("\ncpu15 "), std::string::npos);
}

// After one second MPERF is near 0.8 x 3.8e9. SetLoad changes only the rate from then on, so the
// count does not jump, and the next second adds 0.1 x 3.8e9 = 3.8e8.
TEST_F(CoreTest, LoadChangesTheRateOfBusyCountersFromNowOn) {
    LoadMachine("intel-desktop");
    sim::UseManualClock();
    sim::SetCurrentCpu(3);
    u64 mperf0 = 0, mperf1 = 0, mperf2 = 0;
    sim::AdvanceClock(1000000000);
    ASSERT_EQ(ReadMsr(0xE7, &mperf0), 0);
    sim::SetLoad(3, 10);
    ASSERT_EQ(ReadMsr(0xE7, &mperf1), 0);
    sim::AdvanceClock(1000000000);
    ASSERT_EQ(ReadMsr(0xE7, &mperf2), 0);
    EXPECT_NEAR(double(mperf0), 0.80 * 3.8e9, 1e6);  // the real clock ran briefly before the manual one
    EXPECT_NEAR(double(mperf1), double(mperf0), 1e3);  // no jump when the load changes
    EXPECT_NEAR(double(mperf2 - mperf1), 0.10 * 3.8e9, 1e3);
}

// Over 50 one-second steps the 7-bit field in bits 22:16 must stay between 42 and 70, with bit 31
// set on every read.
TEST_F(CoreTest, ThermalReadoutStaysWithinTheDescribedRange) {
    LoadMachine("intel-desktop");
    sim::UseManualClock();
    for (int step = 0; step < 50; step++) {
        u64 value = 0;
        ASSERT_EQ(ReadMsr(0x19C, &value), 0);
        uint64_t readout = (value >> 16) & 0x7F;
        EXPECT_GE(readout, 100u - 58u);
        EXPECT_LE(readout, 100u - 30u);
        EXPECT_TRUE(value & (1ull << 31));  // reading valid
        sim::AdvanceClock(1000000000);
    }
}

// The copy fault lets one call pass, fails one, then stops failing. After ClearFaults, a zero-byte
// kmalloc still returns a pointer that must be freed. The read failure covers only 0x400 to 0x403,
// so 0x500 still reads.
TEST_F(CoreTest, FaultsFailTheChosenCalls) {
    LoadMachine("intel-desktop");
    char from[8] = "abcdefg", to[8] = {};
    sim::InjectFault(sim::Fault::CopyFromUser, 1, 1);
    EXPECT_EQ(pelmix_copy_from_user(to, from, 8), 0);
    EXPECT_NE(pelmix_copy_from_user(to, from, 8), 0);
    EXPECT_EQ(pelmix_copy_from_user(to, from, 8), 0);
    sim::InjectFault(sim::Fault::Kmalloc);
    EXPECT_EQ(pelmix_kmalloc(16), nullptr);
    sim::ClearFaults();
    void* p = pelmix_kmalloc(0);
    EXPECT_NE(p, nullptr);
    pelmix_kfree(p);
    uint32_t dword = 0;
    sim::FailPhysicalRead(0x400, 4);
    EXPECT_NE(ReadMemorySpace(0x400, &dword, 4), 0);
    EXPECT_EQ(ReadMemorySpace(0x500, &dword, 4), 0);
}

// Raw lines keep the \001 level marker and the trailing newline; LogLines strips both.
TEST_F(CoreTest, LogCaptureKeepsTheLevelMarker) {
    LoadMachine("intel-desktop");
    pelmix_printf("\001" "7pelmix: value %d\n", 42);
    ASSERT_EQ(sim::RawLogLines().size(), 1u);
    EXPECT_EQ(sim::RawLogLines()[0], "\001" "7pelmix: value 42\n");
    EXPECT_EQ(sim::LogLines()[0], "pelmix: value 42");
}

}  // namespace

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;

// Bytes at +0x5000 read little-endian as 0x44332211. The 8-byte register splits into low dword 2
// and high dword 1, and writing the high half changes the qword seen through ReadMemorySpace. The
// ro register ignores a write, and the 1e9 Hz counter gains 1000 in 1000 ns.
TEST_F(CoreTest, MmioRegistersAnswerInsideARamWindow) {
    LoadMachine(
        "cpus 1\n"
        "memory 0xFED10000 0x8000\n"
        "bytes 0xFED15000 11223344\n"
        "mmio 0xFED15DA0 0x0000000100000002 width=8\n"
        "mmio 0xFED15DA8 0x55 ro\n"
        "mmio 0xFED159C0 live counter hz=1e9\n");
    sim::UseManualClock();
    auto* window = static_cast<uint8_t*>(pelmix_ioremap_cache(0xFED10000ull, 0x8000));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(pelmix_mmio_read32(window + 0x5000), 0x44332211u);
    EXPECT_EQ(pelmix_mmio_read32(window + 0x5DA0), 2u);
    EXPECT_EQ(pelmix_mmio_read32(window + 0x5DA4), 1u);
    pelmix_mmio_write32(window + 0x5DA8, 7);
    EXPECT_EQ(pelmix_mmio_read32(window + 0x5DA8), 0x55u);  // read-only
    pelmix_mmio_write32(window + 0x5DA4, 9);
    uint64_t qword = 0;
    ASSERT_EQ(ReadMemorySpace(0xFED15DA0ull, &qword, 8), 0);
    EXPECT_EQ(qword, 0x0000000900000002ull);
    u32 before = pelmix_mmio_read32(window + 0x59C0);
    sim::AdvanceClock(1000);
    EXPECT_EQ(pelmix_mmio_read32(window + 0x59C0) - before, 1000u);
    pelmix_iounmap(window);
}

}  // namespace

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;

// Each thread sets its own processor and reads its x2APIC ID 100 times, storing ~0 on a failure or
// a changed answer. The main thread still reports processor 0, so the current processor is per
// thread.
TEST_F(CoreTest, EachThreadAnswersForItsOwnProcessor) {
    LoadMachine("intel-desktop");
    std::vector<uint64_t> apicIds(16, ~0ull);
    std::vector<std::thread> threads;
    for (int cpu = 0; cpu < 16; cpu++) {
        threads.emplace_back([cpu, &apicIds] {
            sim::SetCurrentCpu(cpu);
            for (int i = 0; i < 100; i++) {
                u64 id = 0;
                if (ReadMsr(0x802, &id) != 0 || (i > 0 && id != apicIds[cpu])) {
                    apicIds[cpu] = ~0ull;
                    return;
                }
                apicIds[cpu] = id;
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int cpu = 0; cpu < 16; cpu++) EXPECT_EQ(apicIds[cpu], cpu < 8 ? 2u * cpu : 2u * (cpu - 8) + 1) << cpu;
    EXPECT_EQ(sim::CurrentCpu(), 0);  // the test's own thread kept processor 0
}

// Processor 9 maps to APIC ID 2 x (9 - 8) + 1 = 3. Processor 16 is outside the 16-processor
// machine and is refused, and none of these calls moves the thread off processor 0.
TEST_F(CoreTest, ExplicitProcessorQueriesLeaveTheThreadAlone) {
    LoadMachine("intel-desktop");
    EXPECT_EQ(sim::Cpuid(9, 1, 0).ebx >> 24, 3u);
    uint64_t value = 0;
    ASSERT_TRUE(sim::ReadMsr(9, 0x1B, value));
    EXPECT_EQ(value & 0x100, 0u);  // not the bootstrap processor
    ASSERT_TRUE(sim::ReadMsr(0, 0x1B, value));
    EXPECT_EQ(value, 0xFEE00D00u);
    EXPECT_FALSE(sim::ReadMsr(16, 0x1B, value));
    EXPECT_EQ(sim::CurrentCpu(), 0);
}

}  // namespace
