// The program under valgrind on a simulated machine, as the benchmark counts its instructions:
// valgrind executes CPUID itself, so the preload library must have valgrind replace the
// program's CPUID routine, or the program would identify the host's processor. A rename of that
// routine breaks the replacement; this test notices.
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Output(const std::string& command) { return TmuxSession::Output(command); }

TEST(PreloadUnderValgrind, TheProgramSeesTheSimulatedProcessors) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind does not run a program built with AddressSanitizer";
#endif
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
    const std::string build = SIM_BUILD_DIR;
    // The library goes into the program only, not into valgrind's launcher.
    const std::string dump = Output("PELMIX_SIM_MACHINE=xeon-2s timeout 300 valgrind --tool=none -q --trace-children=yes "
                                    "/usr/bin/env LD_PRELOAD=" + build + "/lib/libpelmix-preload.so " + build +
                                    "/ardentis --dump - 2>/dev/null");
    EXPECT_NE(dump.find("Number of processors: 2\n"), std::string::npos) << dump.substr(0, 300);
    EXPECT_NE(dump.find("Processor model:\tIntel Xeon Gold 6226R (Cascade Lake-SP)\n"), std::string::npos)
        << dump.substr(0, 600);
}

}  // namespace
