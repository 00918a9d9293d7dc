// The preload library under scripts/simrun: a probe program asks the operating system the
// way the monitor does, and what it sees must be the simulated machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "preload/simrun_shell.h"
#include "sim/sim.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace {

// The probe's lines, keyed by their first words: "cpuid 3 0xB" -> the rest.
std::map<std::string, std::string> Probe(const std::string& machine)
{
    // Stderr is merged into the captured output, so a failing run's messages show with the
    // exit-code assertion.
    ShellResult run = Shell(Simrun(machine + " -- '" + PRELOAD_PROBE + "' 2>&1"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::map<std::string, std::string> facts;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, a, b;
        words >> kind;
        std::string key = kind;
        // cpuid lines keep their cpu and leaf in the key, and affinity or pinfailed lines keep
        // their cpu, so each processor gets its own entry. A repeated key keeps the last line.
        if (kind == "cpuid") {
            words >> a >> b;
            key += " " + a + " " + b;
        } else if (kind == "affinity" || kind == "pinfailed") {
            words >> a;
            key += " " + a;
        }
        std::string rest;
        std::getline(words, rest);
        // getline leaves the separating space. A pinfailed line has nothing after its cpu, so it
        // maps to an empty string.
        facts[key] = rest.empty() ? rest : rest.substr(1);
    }
    return facts;
}

std::string Hex(uint32_t value)
{
    // This matches the probe's 0x%X format, so 11 becomes 0xB and the strings compare directly. 16
    // bytes hold 0x, eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// What the probe must print for the CPUID leaf on cpu, from the machine itself.
std::string ExpectedCpuid(int cpu, uint32_t leaf)
{
    // The answer comes from the machine loaded in this process, so callers first load the one the
    // probe ran on. Subleaf 0 matches the probe's __cpuid_count.
    sim::SetCurrentCpu(cpu);
    u32 regs[4] = {};
    pelmix_cpuid(leaf, 0, regs);
    return Hex(regs[0]) + " " + Hex(regs[1]) + " " + Hex(regs[2]) + " " + Hex(regs[3]);
}

TEST(Preload, ProgramSeesTheSimulated64ThreadMachine)
{
    auto facts = Probe("xeon-2s");
    EXPECT_EQ(facts["cpus"], "64 64 64 64");
    EXPECT_EQ(facts["statcpu"], "64 1") << "64 cpuN lines and the aggregate line";
    EXPECT_EQ(facts["fopenstat"], "64");
    EXPECT_EQ(facts["device"], "1 0x20301");
    EXPECT_EQ(facts["passthrough"], "1 3 1") << "other paths and descriptors reach the C library";

    // The same machine is loaded here as well, for ExpectedCpuid.
    ASSERT_TRUE(sim::LoadMachine("xeon-2s"));
    for (int cpu = 0; cpu < 64; cpu++) {
        const std::string id = std::to_string(cpu);
        // count tests for the key without inserting it, whereas operator[] on facts would add an
        // empty entry.
        EXPECT_EQ(facts.count("pinfailed " + id), 0u) << cpu;
        EXPECT_EQ(facts["affinity " + id], id);
        for (uint32_t leaf : {0x0u, 0x1u, 0xBu})
            EXPECT_EQ(facts["cpuid " + id + " " + Hex(leaf)], ExpectedCpuid(cpu, leaf)) << "cpu " << cpu;
    }
    // Different processors answer differently: the APIC IDs of the two sockets.
    EXPECT_NE(facts["cpuid 0 0xB"], facts["cpuid 16 0xB"]);
    // A thread created by the main thread, pinned to processor 63, starts there too.
    sim::SetCurrentCpu(63);
    // The thread's expected EBX is processor 63's leaf 1 answer.
    u32 regs[4] = {};
    pelmix_cpuid(1, 0, regs);
    EXPECT_EQ(facts["thread"], "63 " + Hex(regs[1]));
}

TEST(Preload, OfflineProcessorsKeepTheirNumbersAndLeaveEveryView)
{
    // The default machine with two processors taken offline, as Linux shows it.
    std::ifstream base(sim::MachinePath("intel-desktop"));
    ASSERT_TRUE(base.good());
    const std::string path = "/tmp/ardentis-preload-offline-" + std::to_string(getpid()) + ".machine";
    {
        std::ofstream machine(path);
        // The leading newline puts the offline line on its own line even if the base file lacks a
        // final newline.
        machine << base.rdbuf() << "\noffline 3,12\n";
    }
    auto facts = Probe("'" + path + "'");
    std::remove(path.c_str());
    // Two offline processors leave 14 online out of 16 configured.
    EXPECT_EQ(facts["cpus"], "14 16 14 14") << "online, configured, get_nprocs, hardware_concurrency";
    EXPECT_EQ(facts["statcpu"], "14 1");
    for (int cpu = 0; cpu < 16; cpu++) {
        const std::string id = std::to_string(cpu);
        const bool offline = cpu == 3 || cpu == 12;
        // Processors 3 and 12 refuse pinning, and every other processor is still reported under
        // its own number.
        EXPECT_EQ(facts.count("pinfailed " + id), offline ? 1u : 0u) << cpu;
        if (!offline) {
            EXPECT_EQ(facts["affinity " + id], id);
        }
    }
    ASSERT_TRUE(sim::LoadMachine("intel-desktop"));
    EXPECT_EQ(facts["cpuid 13 0x1"], ExpectedCpuid(13, 1)) << "processors after the gap answer as themselves";
}

TEST(Preload, DefaultMachineIsTheIntelDesktop)
{
    // An empty machine argument leaves the choice to simrun's default.
    auto facts = Probe("");
    EXPECT_EQ(facts["cpus"], "16 16 16 16");
    EXPECT_EQ(facts["device"], "1 0x20301");
    ASSERT_TRUE(sim::LoadMachine("intel-desktop"));
    EXPECT_EQ(facts["cpuid 5 0x1"], ExpectedCpuid(5, 1));
}

TEST(Preload, KernelLogGoesToTheNamedFile)
{
    char path[] = "/tmp/preload-kernel-log-XXXXXX";
    // mkstemp creates the file, and its descriptor is closed at once because only the path is
    // passed on.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The variable prefixes the whole simrun command. The probe's standard output is discarded, so
    // only the log file is checked.
    ShellResult run = Shell("PELMIX_SIM_KERNEL_LOG=" + std::string(path) + " " +
                            Simrun("intel-alder-lake -- '" + std::string(PRELOAD_PROBE) + "' >/dev/null"));
    EXPECT_EQ(run.exitCode, 0);
    std::ifstream log(path);
    std::stringstream text;
    text << log.rdbuf();
    // The file is unlinked before the checks, so a failed expectation does not leave it behind.
    unlink(path);
    EXPECT_NE(text.str().find("pelmix: Found vendor 'GenuineIntel'"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("pelmix: InitializeIntelMchbar - MCHBAR base: 0x00000000FEDC0000"),
              std::string::npos)
        << text.str();
}

TEST(Simrun, ListsTheMachinesWithTheirDescriptions)
{
    ShellResult run = Shell(Simrun("--list"));
    EXPECT_EQ(run.exitCode, 0);
    // The trailing space requires a separator after each name, so a longer name beginning the same
    // way does not match.
    for (const char* line : {"xeon-2s ", "intel-desktop ", "intel-alder-lake "})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " in\n" << run.output;
    EXPECT_NE(run.output.find("2 x Intel Xeon Gold 6226R server"), std::string::npos) << run.output;
}

TEST(Simrun, RefusesUnknownMachinesAndAMissingLibrary)
{
    ShellResult unknown = Shell(Simrun("no-such-machine -- true 2>&1"));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("no machine 'no-such-machine'"), std::string::npos) << unknown.output;

    // This command is built by hand rather than through Simrun, so the build directory points
    // nowhere and the library cannot be found.
    ShellResult missing = Shell(std::string("ARDENTIS_BUILD_DIR=/nonexistent '") + SIMRUN + "' -- true 2>&1");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("is not built"), std::string::npos) << missing.output;
}

}  // namespace
