// The round trip over every described machine: the real program on the machine writes its
// register dump; dump2machine turns the dump into a machine; the program runs again on that
// machine (simrun --dump) and shows its boxes. Both dumps, with the values that move from run
// to run masked as the dump goldens mask them, must be equal: identification, CPUID, MSRs, PCI.
#include "replay/replay_shell.h"
#include "support/tmux_session.h"
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kEnvironment = "ARDENTIS_BUILD_DIR=" + Quoted(ARDENTIS_BUILD_DIR) +
                                 " LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color ";

std::string MachineFile(const std::string& machine) { return std::string(SIM_MACHINES) + "/" + machine + ".machine"; }

// Every described machine, with its vendor.
std::vector<std::pair<std::string, std::string>> DescribedMachines() {
    std::vector<std::pair<std::string, std::string>> machines;
    const std::regex vendor(R"(^\s*vendor\s+"([^"]*)\")");
    for (const auto& entry : fs::directory_iterator(SIM_MACHINES)) {
        if (entry.path().extension() != ".machine") continue;
        std::istringstream lines(ReadFile(entry.path().string()));
        std::smatch match;
        std::string found;
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_search(line, match, vendor)) found = match[1];
        }
        machines.emplace_back(entry.path().stem().string(), found);
    }
    std::sort(machines.begin(), machines.end());
    return machines;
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
    run.showedBoxes = tmux.WaitFor([](const std::string& screen) {
        return screen.find("Processor Information") != std::string::npos &&
               screen.find("Processor #0") != std::string::npos;
    }, 60);
    run.screen = tmux.Screen();
    tmux.SendKeys("q");
    run.status = tmux.WaitForExit(30);
    run.dump = TextOf(dir.File("Ardentis-Dump.txt"));
    return run;
}

class RoundTrip : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(RoundTrip, TheDumpOfTheConvertedMachineEqualsTheDumpItCameFrom) {
    const auto& [machine, vendor] = GetParam();
    if (vendor == "AuthenticAMD") GTEST_SKIP() << "SMN blocks, mailbox replies and PM tables are not converted yet";

    ScratchDirectory original;
    const ProgramRun first = RunProgram(original, Quoted(machine));
    ASSERT_TRUE(first.showedBoxes) << first.screen;
    ASSERT_EQ(first.status, 0);
    ASSERT_FALSE(first.dump.empty());

    ScratchDirectory replay;
    const ShellResult converted = RunIn(replay, "ARDENTIS_BUILD_DIR=" + Quoted(ARDENTIS_BUILD_DIR) + " " +
                                                    Quoted(DUMP2MACHINE) + " " +
                                                    Quoted(original.File("Ardentis-Dump.txt")) + " > replay.machine");
    ASSERT_EQ(converted.status, 0) << converted.err;
    const ProgramRun second = RunProgram(replay, "--dump " + Quoted(original.File("Ardentis-Dump.txt")));
    ASSERT_TRUE(second.showedBoxes) << second.screen;
    EXPECT_EQ(second.status, 0);

    std::set<uint32_t> moving = LiveMsrsOf(MachineFile(machine));
    const std::set<uint32_t> replayed = LiveMsrsOf(replay.File("replay.machine"));
    moving.insert(replayed.begin(), replayed.end());
    EXPECT_EQ(FirstDifference(MaskMovingValues(first.dump, moving), MaskMovingValues(second.dump, moving)), "");
    // What the information box shows of the model comes from the same registers.
    const std::string model = first.screen.substr(0, first.screen.find('\n', first.screen.find("Model")));
    EXPECT_NE(second.screen.find(model.substr(model.find("Model"))), std::string::npos) << second.screen;
}

INSTANTIATE_TEST_SUITE_P(DescribedMachines, RoundTrip, testing::ValuesIn(DescribedMachines()),
                         [](const testing::TestParamInfo<std::pair<std::string, std::string>>& info) {
                             std::string name = info.param.first;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
