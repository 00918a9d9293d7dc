// The real binary's start-up report on a machine without the driver.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct ProgramRun {
    std::string output;
    int status = -1;
};

ProgramRun RunProgram(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 256> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

TEST(Startup, WithoutDriverReportsFailedAndExitsWithOne) {
    const std::string build = ARDENTIS_BUILD_DIR;
    if (access("/dev/pelmix_drv", F_OK) == 0) {
        GTEST_SKIP() << "a pelmix driver is loaded on this machine";
    }
    const ProgramRun run = RunProgram(build + "/ardentis </dev/null");
    EXPECT_EQ(run.output, "Welcome to Ardentis v1.19.4 for Linux!\nInitializing... Failed\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
