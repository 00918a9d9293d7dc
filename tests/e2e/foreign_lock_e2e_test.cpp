// A lock object that an unprivileged user created under one of the well-known names and holds:
// the monitor does not wait on it and says so once before the display starts.
#include "e2e_monitor.h"
#include "private_shm_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using e2e::Env;
using e2e::Monitor;
using e2e::ShowsBoxes;

size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST(ForeignLockObject, HeldByAnotherUserItDoesNotStallStartUp) {
    const std::string unavailable = PrivateShmRun::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    // Any unprivileged user id will do; no account is needed to own a file.
    const std::string holder = "setpriv --reuid=54321 --regid=54321 --clear-groups '" + std::string(OTHER_TOOL) +
                               "' hold CPUIDSDK lock > \"$(dirname \"$0\")/foreign\" &\n"
                               "helpers=\"$helpers $!\"\n"
                               "while [ ! -s \"$(dirname \"$0\")/foreign\" ]; do sleep 0.05; done";
    const auto start = std::chrono::steady_clock::now();
    PrivateShmRun run(Monitor("intel-desktop"), "", 100, 40, Env("C.UTF-8"), holder);
    ASSERT_TRUE(run.Tmux().WaitFor(ShowsBoxes, 30)) << run.Tmux().Screen();
    const auto waited = std::chrono::steady_clock::now() - start;
    // A normal start takes about a second here; held without limit it would never end.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(waited).count(), 15);

    run.Tmux().SendKeys("q");
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.Status(), 0);
    // The one line, written before the display, is on the screen again after it.
    const std::string screen = run.Tmux().Screen();
    EXPECT_EQ(Occurrences(screen, "\"/CPUIDSDK\" belongs to another user"), 1u) << screen;
    // The other user's object stays theirs; the monitor's own objects are gone.
    EXPECT_EQ(run.Listing(), "Access_PCI\nCPUIDSDK\n");
}

}  // namespace
