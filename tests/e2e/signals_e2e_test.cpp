// Signals sent to the running monitor: the ending ones shut it down the way 'q' does, Ctrl-Z
// and fg suspend and resume it; a SIGKILLed monitor's lock counts are given back by the next run.
#include "e2e_monitor.h"
#include "private_shm_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

using e2e::Env;
using e2e::HasFrameDrawing;
using e2e::Monitor;
using e2e::ShowsBoxes;

// The process state letter from /proc/PID/stat ('T' while stopped).
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsLikeQuitWithStatus128PlusTheSignal) {
    const std::string unavailable = PrivateShmRun::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const int signal = GetParam();
    PrivateShmRun run(Monitor("intel-desktop"), "", 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(run.Tmux().WaitFor(ShowsBoxes)) << run.Tmux().Screen();
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(run.WaitDone()) << run.Tmux().Screen();

    EXPECT_EQ(run.Status(), 128 + signal);
    const std::string screen = run.Tmux().Screen();
    EXPECT_FALSE(HasFrameDrawing(screen)) << screen;
    EXPECT_EQ(screen.find("Processor Information"), std::string::npos) << screen;
    EXPECT_EQ(run.Tmux().Query("#{cursor_flag}"), "1") << "the cursor is visible again";
    // Every lock object closed: only the other tool's is left, with its own count.
    EXPECT_EQ(run.Listing(), "Access_PCI\n");
    EXPECT_EQ(run.OtherToolCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(EndingSignalDuringStartUp, ClosesWhatWasOpenedBeforeTheDisplay) {
    const std::string unavailable = PrivateShmRun::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // The two-socket machine takes longest to start: the signal comes in while it does.
    PrivateShmRun run(Monitor("xeon-2s"), "", 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(run.Tmux().WaitForText("Welcome to Ardentis")) << run.Tmux().Screen();
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(run.WaitDone(40)) << run.Tmux().Screen();
    EXPECT_EQ(run.Status(), 128 + SIGTERM);
    EXPECT_EQ(run.Listing(), "Access_PCI\n");
    EXPECT_EQ(run.OtherToolCount(), 1);
}

TEST(SuspendAndResume, CtrlZLeavesTheTerminalAndFgRedrawsEverything) {
    const std::string unavailable = PrivateShmRun::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    PrivateShmRun run(Monitor("intel-desktop"), "", 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(run.Tmux().WaitFor(ShowsBoxes)) << run.Tmux().Screen();
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    EXPECT_TRUE(run.Tmux().WaitFor([](const std::string& s) { return !HasFrameDrawing(s); })) << run.Tmux().Screen();
    for (int i = 0; i < 50 && ProcessState(pid) != 'T'; ++i) usleep(100000);
    EXPECT_EQ(ProcessState(pid), 'T') << "stopped";
    EXPECT_EQ(run.Tmux().Query("#{cursor_flag}"), "1");

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // Every row of the frame comes back, not only the values that change.
    ASSERT_TRUE(run.Tmux().WaitFor(ShowsBoxes)) << run.Tmux().Screen();
    const auto rows = run.Tmux().Capture();
    ASSERT_GE(rows.size(), 20u);
    EXPECT_NE(rows[1].find("Model"), std::string::npos) << rows[1];
    EXPECT_NE(rows[10].find("Tj. Max"), std::string::npos) << rows[10];
    EXPECT_TRUE(e2e::IsBottomBorder(rows[19])) << rows[19];

    run.Tmux().SendKeys("q");
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.Status(), 0);
}

TEST(KilledMonitor, TheNextRunGivesBackItsLockCounts) {
    const std::string unavailable = PrivateShmRun::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    PrivateShmRun run(Monitor("intel-desktop"), Monitor("intel-desktop", "--dump /dev/null"), 80, 24,
                      Env("C.UTF-8"));
    ASSERT_TRUE(run.Tmux().WaitFor(ShowsBoxes)) << run.Tmux().Screen();
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(run.WaitDone(40)) << run.Tmux().Screen();

    EXPECT_EQ(run.Status(), 128 + SIGKILL);
    // The killed monitor could not close its objects: they stay, counted ...
    EXPECT_NE(run.Listing().find("CPUIDSDK"), std::string::npos) << run.Listing();
    EXPECT_EQ(run.OtherToolCount(), 2);
    // ... until the next run, which gives its counts back and leaves only the other tool's.
    EXPECT_EQ(run.Listing(true), "Access_PCI\n");
    EXPECT_EQ(run.OtherToolCount(true), 1);
}

}  // namespace
