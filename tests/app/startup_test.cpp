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
    const ProgramRun run = RunProgram("env -u ARDENTIS_KERNEL_INTERFACES " + build + "/ardentis </dev/null");
    EXPECT_EQ(run.output, "Welcome to Ardentis v1.19.4 for Linux!\nInitializing... Failed\n");
    EXPECT_EQ(run.status, 1);
    // The reason's one line also says how to run without the module (and what else that needs here).
    const ProgramRun reason =
        RunProgram("env -u ARDENTIS_KERNEL_INTERFACES " + build + "/ardentis 2>&1 >/dev/null </dev/null");
    const std::string msr = access("/dev/cpu/0/msr", F_OK) == 0 ? "" : "modprobe msr, then ";
    EXPECT_NE(reason.output.find(", or do without it: " + msr + "ardentis --kernel-interfaces, as root ("),
              std::string::npos)
        << reason.output;
    EXPECT_EQ(reason.output.find('\n'), reason.output.size() - 1) << "one line";
}

// `command` in a private mount namespace with a /dev/shm of its own, so that the lock objects
// it opens are not the machine's (needs root and unshare; `command` has no single quotes).
std::string WithPrivateShm(const std::string& command) {
    return "unshare -m sh -c 'mount -t tmpfs ardentis-shm /dev/shm && " + command + "'";
}

// Asked for the kernel's interfaces on a machine without the module: the path is named, what
// is missing is said once in one line with how to get it, and nothing crashes. Only root may.
TEST(Startup, TheKernelInterfacePathSaysWhatIsMissingOnce) {
    const std::string build = ARDENTIS_BUILD_DIR;
    if (access("/dev/pelmix_drv", F_OK) == 0) {
        GTEST_SKIP() << "a pelmix driver is loaded on this machine";
    }
    if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the kernel's interfaces are root only; a private /dev/shm needs unshare";
    }
    for (const std::string& asked : {std::string("ARDENTIS_KERNEL_INTERFACES=1 ") + build + "/ardentis --dump -",
                                     build + "/ardentis --kernel-interfaces --dump -"}) {
        SCOPED_TRACE(asked);
        const ProgramRun run = RunProgram(WithPrivateShm(asked + " 2>&1 >/dev/null </dev/null"));
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
        EXPECT_EQ(run.output.rfind("Driver: the kernel's interfaces, no pelmix module", 0), 0u) << run.output;
        const std::string msrLine = "No MSR access: the msr driver is not loaded (load it as root: modprobe msr)\n";
        const size_t said = run.output.find(msrLine);
        if (access("/dev/cpu/0/msr", F_OK) == 0) {
            EXPECT_EQ(said, std::string::npos) << run.output;
        } else {
            EXPECT_NE(said, std::string::npos) << run.output;
            EXPECT_EQ(run.output.find(msrLine, said + 1), std::string::npos) << "said once";
        }
    }
    if (std::system("command -v setpriv >/dev/null 2>&1") == 0) {
        const ProgramRun user = RunProgram(WithPrivateShm("setpriv --reuid=65534 --regid=65534 --clear-groups " + build +
                                                          "/ardentis --kernel-interfaces </dev/null"));
        EXPECT_EQ(user.status, 1);
        EXPECT_NE(user.output.find("Driver: none (the kernel's interfaces are root only: run ardentis as root)\n"
                                   "Initializing... Failed\n"),
                  std::string::npos)
            << user.output;
    }
}

}  // namespace
