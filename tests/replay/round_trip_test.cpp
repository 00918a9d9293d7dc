// The round trip over every described machine: the real program on the machine writes its
// register dump; dump2machine turns the dump into a machine; the program runs again on that
// machine (simrun --dump) and shows its boxes. Both dumps, with the values that move from run
// to run masked as the dump goldens mask them, must be equal: identification, CPUID, MSRs, PCI.
// On AMD machines that includes the SMN blocks, the SMU mailbox replies and the PM tables.
#include "replay/replay_shell.h"
#include "sim/replay/dump_reader.h"
#include "support/tmux_session.h"
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kEnvironment = "ARDENTIS_BUILD_DIR=" + Quoted(ARDENTIS_BUILD_DIR) +
                                 " LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color ";

std::string MachineFile(const std::string& machine) { return std::string(SIM_MACHINES) + "/" + machine + ".machine"; }

// Every described machine.
std::vector<std::string> DescribedMachines() {
    std::vector<std::string> machines;
    for (const auto& entry : fs::directory_iterator(SIM_MACHINES)) {
        if (entry.path().extension() == ".machine") machines.push_back(entry.path().stem().string());
    }
    std::sort(machines.begin(), machines.end());
    return machines;
}

// Zen machines: an SMU on their nodes; their bus clock is the counter's rate over P0's multiplier.
bool IsZen(const std::string& machine) {
    return std::regex_search(ReadFile(MachineFile(machine)), std::regex(R"((^|\n)\s*(node \d+ )?smu generation=)"));
}

// How far a clock measured against the host's time moves from run to run on a busy host (and
// more under the sanitizers, whose every counter read costs more).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMeasuredClockSpread = 0.2;
#else
constexpr double kMeasuredClockSpread = 0.1;
#endif
// A Zen bus clock comes from the time-stamp counter's rate, which the replay keeps; under the
// sanitizers the first run's own measurement of that rate moves by a few per cent.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kZenClockSpread = 0.1;
#else
constexpr double kZenClockSpread = 0.01;
#endif

bool IsAmd(const std::string& machine) {
    return std::regex_search(ReadFile(MachineFile(machine)), std::regex(R"((^|\n)\s*vendor\s+"AuthenticAMD")"));
}

// Empty when the texts are equal; otherwise their first different line, numbered.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string left, right;
    for (int line = 1;; ++line) {
        const bool moreLeft = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!moreLeft && !moreRight) return "";
        if (moreLeft != moreRight || left != right)
            return "line " + std::to_string(line) + ": dumped \"" + (moreLeft ? left : "(end)") + "\", replayed \"" +
                   (moreRight ? right : "(end)") + "\"";
    }
}

struct ProgramRun {
    bool showedBoxes = false;
    int status = -1;
    std::string screen;
    std::string dump;  // ./Ardentis-Dump.txt
};

// The program in a terminal on a simulated machine, in a directory of its own, until its
// boxes show; then q. simrunArguments: a machine, or --dump DUMP.
ProgramRun RunProgram(const ScratchDirectory& dir, const std::string& simrunArguments) {
    ProgramRun run;
    TmuxSession tmux("cd " + Quoted(dir.Path()) + " && " + kEnvironment + Quoted(SIMRUN) + " " + simrunArguments +
                         " -- " + Quoted(std::string(ARDENTIS_BUILD_DIR) + "/ardentis"),
                     100, 50);
    auto boxes = [](const std::string& screen) {
        return screen.find("Processor Information") != std::string::npos &&
               screen.find("Processor #0") != std::string::npos;
    };
    tmux.WaitFor([&](const std::string& screen) { return boxes(screen) || screen.find("... Failed") != std::string::npos; }, 60);
    run.showedBoxes = boxes(tmux.Screen());
    run.screen = tmux.Screen();
    tmux.SendKeys("q");
    run.status = tmux.WaitForExit(30);
    run.dump = TextOf(dir.File("Ardentis-Dump.txt"));
    return run;
}

// The moving values of both machines masked; empty when the dumps agree, else the first line
// where they differ.
std::string CompareDumps(const std::string& machine, const std::string& replayMachine, const std::string& dumped,
                         const std::string& replayed) {
    std::set<uint32_t> moving = LiveMsrsOf(MachineFile(machine));
    const std::set<uint32_t> replayedMoving = LiveMsrsOf(replayMachine);
    moving.insert(replayedMoving.begin(), replayedMoving.end());
    // The converted machine's SMN registers and PM tables hold the dumped values and stay.
    const std::set<uint32_t> movingSmn = LiveSmnOf(MachineFile(machine));
    // So do live PCI registers: the converted machine holds their dumped value, which the
    // program's own writes (a K8's sensor selection) then change.
    const std::set<std::string> movingPci = LivePciRowsOf(MachineFile(machine));
    return FirstDifference(MaskAmdMovingValues(dumped, moving, movingSmn, movingPci),
                           MaskAmdMovingValues(replayed, moving, movingSmn, movingPci));
}

// The numbers of the information box's frequency line: the clock, then bus and multiplier
// when it shows them ("4300.12MHz (100.00 x 43.00)"); none for "N/A".
struct FrequencyLine {
    std::string text;
    std::vector<double> numbers;
};

FrequencyLine FrequencyLineOf(const std::string& screen) {
    FrequencyLine line;
    std::smatch match;
    if (!std::regex_search(screen, match, std::regex(R"(Frequency  :([^\n]*))"))) return line;
    line.text = match[1];
    std::smatch figures;
    if (std::regex_search(line.text, figures, std::regex(R"(^ ([0-9.]+)MHz(?: \(([0-9.]+) x ([0-9.]+)\))?)"))) {
        for (size_t k = 1; k < figures.size(); ++k) {
            if (figures[k].matched) line.numbers.push_back(std::stod(figures[k]));
        }
    }
    return line;
}

ShellResult Convert(const ScratchDirectory& dir, const std::string& dump) {
    return RunIn(dir, "ARDENTIS_BUILD_DIR=" + Quoted(ARDENTIS_BUILD_DIR) + " " + Quoted(DUMP2MACHINE) + " " +
                          Quoted(dump) + " > replay.machine");
}

class RoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, TheDumpOfTheConvertedMachineEqualsTheDumpItCameFrom) {
    const std::string& machine = GetParam();
    ScratchDirectory original;
    const ProgramRun first = RunProgram(original, Quoted(machine));
    ASSERT_TRUE(first.showedBoxes) << first.screen;
    ASSERT_EQ(first.status, 0);
    ASSERT_FALSE(first.dump.empty());
    // Nothing is shown that was not measured: a sensor or clock the machine lacks is "N/A".
    for (const char* zero : {" 0\u00B0C", " 0.00MHz", " 0.0000 v"}) {
        EXPECT_EQ(first.screen.find(zero), std::string::npos) << first.screen;
    }

    ScratchDirectory replay;
    const ShellResult converted = Convert(replay, original.File("Ardentis-Dump.txt"));
    ASSERT_EQ(converted.status, 0) << converted.err;
    const ProgramRun second = RunProgram(replay, "--dump " + Quoted(original.File("Ardentis-Dump.txt")));
    ASSERT_TRUE(second.showedBoxes) << second.screen;
    EXPECT_EQ(second.status, 0);

    EXPECT_EQ(CompareDumps(machine, replay.File("replay.machine"), first.dump, second.dump), "");
    // What the information box shows of the model comes from the same registers.
    const std::string model = first.screen.substr(0, first.screen.find('\n', first.screen.find("Model")));
    EXPECT_NE(second.screen.find(model.substr(model.find("Model"))), std::string::npos) << second.screen;
    // The replayed machine keeps its clocks: the frequency line's multiplier within 1 %, its
    // clock and bus within 1 % where the bus comes from the time-stamp counter (Zen), within
    // what a measurement against the host's time moves by otherwise. A clock measured alone
    // (no multiplier) is only that measurement.
    const FrequencyLine dumped = FrequencyLineOf(first.screen), replayed = FrequencyLineOf(second.screen);
    // Where the dump holds no evidence of the nominal clock (a virtual machine without platform
    // info), the replay counts at the speed the first run measured: a measurement of a
    // measurement, which a loaded host moves by more than any tolerance worth keeping.
    const bool nominalMeasured =
        ReadFile(replay.File("replay.machine")).find("(from the measured processor speed)") != std::string::npos;
    if (nominalMeasured) return;
    ASSERT_EQ(dumped.numbers.size(), replayed.numbers.size()) << dumped.text << "\n" << replayed.text;
    if (dumped.numbers.size() == 3) {
        const double measured = IsZen(machine) ? kZenClockSpread : kMeasuredClockSpread;
        const double tolerance[] = {measured, measured, 0.01};  // clock, bus, multiplier
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(replayed.numbers[k], dumped.numbers[k], dumped.numbers[k] * tolerance[k])
                << dumped.text << "\n" << replayed.text;
        }
    }
}

// The same round trip through the register dump writer alone (dump_probe), on the AMD machines:
// a difference here lies in the dump or the converter, not in what the program does later.
class WriterRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(WriterRoundTrip, TheDumpOfTheConvertedMachineEqualsTheDumpItCameFrom) {
    const std::string& machine = GetParam();
    const std::string write = "write ./Ardentis-Dump.txt 'Ardentis v1.19.4 for Linux'";
    const SimulatedDump first = RunOnMachine(machine, "", write);
    ASSERT_TRUE(first.ran) << first.output;
    ASSERT_FALSE(first.report.empty()) << first.output;

    ScratchDirectory replay;
    std::ofstream(replay.File("dump.txt"), std::ios::binary) << first.report;
    const ShellResult converted = Convert(replay, replay.File("dump.txt"));
    ASSERT_EQ(converted.status, 0) << converted.err;
    const SimulatedDump second = RunOnMachine(replay.File("replay.machine"), "", write);
    ASSERT_TRUE(second.ran) << second.output;
    EXPECT_EQ(CompareDumps(machine, replay.File("replay.machine"), first.report, second.report), "");
}

std::vector<std::string> AmdMachines() {
    std::vector<std::string> machines;
    for (const std::string& machine : DescribedMachines()) {
        if (IsAmd(machine)) machines.push_back(machine);
    }
    return machines;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(AmdMachines, WriterRoundTrip, testing::ValuesIn(AmdMachines()), TestName);

INSTANTIATE_TEST_SUITE_P(DescribedMachines, RoundTrip, testing::ValuesIn(DescribedMachines()), TestName);

}  // namespace
