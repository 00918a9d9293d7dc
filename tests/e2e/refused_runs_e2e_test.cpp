// Runs that cannot read the hardware, tried as people meet them: no driver, another user's lock
// objects, a processor no model knows. Each ends before anything is drawn (or dumped, where
// nothing could be read), with "Failed" for the monitor, one line on standard error naming what
// could not be done and why, and exit status 1.
#include "e2e_monitor.h"
#include "shell_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Lines;
using e2e::ProgramRun;
using e2e::Shell;
using e2e::Shm;

const std::string kFailedStart = "Welcome to Ardentis v1.19.4 for Linux!\nInitializing... Failed\n";
// Where the driver node exists, start-up names it first.
const std::string kFailedStartWithNode =
    "Welcome to Ardentis v1.19.4 for Linux!\nDriver: pelmix module (/dev/pelmix_drv)\nInitializing... Failed\n";

TEST(RefusedRuns, WithoutTheDriverTheReasonSaysHowToGetIt) {
    if (access("/dev/pelmix_drv", F_OK) == 0) GTEST_SKIP() << "a pelmix driver is loaded on this machine";
    const std::string program = e2e::kBuild + "/ardentis";
    const struct {
        const char* what;
        std::string command;
        std::string out;
    } cases[] = {
        {"monitor", program + " < /dev/null", kFailedStart},
        {"dump to a file", program + " --dump; test -e Ardentis-Dump.txt && echo written", ""},
        {"dump to standard output", program + " --dump -", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Shell(c.command + "; echo \"status $?\"");
        EXPECT_EQ(run.out, c.out + "status 1\n");
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("ardentis: the pelmix driver is not loaded (\"/dev/pelmix_drv\" does not exist)"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("make install"), std::string::npos) << run.err;
    }
}

TEST(RefusedRuns, AnUnprivilegedUserBesideRootsLockObjectsIsToldWhyAndSeesNoValues) {
    const std::string unavailable = e2e::PrivateShmUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    const std::string asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups env ARDENTIS_BUILD_DIR=" +
                               e2e::kBuild + " ";
    const struct {
        const char* what;
        std::string arguments;
        std::string out;
    } cases[] = {
        {"monitor", "< /dev/null", kFailedStartWithNode},
        {"dump to standard output", "--dump -", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root's monitor (here a tool standing in for it) keeps "Access_PCI" open.
        const std::string script = std::string("'") + OTHER_TOOL + "' hold Access_PCI > tool &\n"
                                   "tool=$!\n"
                                   "while [ ! -s tool ]; do sleep 0.05; done\n" +
                                   asUser + e2e::Monitor("ryzen9-5900x", c.arguments) + "\n"
                                   "echo \"status $?\"\n"
                                   "kill $tool\n";
        const ProgramRun run = Shell(script, Shm::Private);
        EXPECT_EQ(run.out, c.out + "status 1\n");
        EXPECT_EQ(run.err,
                  "ardentis: the lock object \"/dev/shm/Access_PCI\" cannot be opened: Permission denied (another "
                  "user's program made it; run ardentis as that user or as root)\n");
    }
}

TEST(RefusedRuns, ADriverServingRootOnlyRefusesAnUnprivilegedUser) {
    const std::string unavailable = e2e::PrivateShmUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    // In the run's own mount namespace, a /dev of its own whose driver node only root may open,
    // as the pelmix module makes it.
    const std::string script =
        "mount -t tmpfs ardentis-dev /dev || exit 97\n"
        "mknod -m 666 /dev/null c 1 3 && mkdir /dev/shm && mount -t tmpfs ardentis-shm /dev/shm || exit 97\n"
        "touch /dev/pelmix_drv && chmod 600 /dev/pelmix_drv\n"
        "setpriv --reuid=65534 --regid=65534 --clear-groups " + e2e::kBuild + "/ardentis < /dev/null\n"
        "echo \"status $?\"\n";
    const ProgramRun run = Shell(script, Shm::Private);
    EXPECT_EQ(run.out, kFailedStartWithNode + "status 1\n");
    EXPECT_EQ(run.err,
              "ardentis: \"/dev/pelmix_drv\" cannot be opened: Permission denied (the pelmix driver serves root "
              "only: run ardentis as root)\n");
}

TEST(RefusedRuns, AProcessorNoModelKnowsIsNamedAndStillDumped) {
    const std::string machine = e2e::kSource + "/tests/e2e/machines/cyrix-6x86mx.machine";
    const ProgramRun monitor = Shell(e2e::Monitor(machine) + " < /dev/null");
    EXPECT_EQ(monitor.status, 1);
    EXPECT_EQ(monitor.out, kFailedStartWithNode);
    EXPECT_EQ(monitor.err,
              "ardentis: no supported processor was found on this machine (CyrixInstead, CPUID 0x600)\n");

    // Its owner can still send the dump in.
    const ProgramRun dump = Shell(e2e::Monitor(machine, "--dump -"));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out.rfind("Ardentis v1.19.4 for Linux\n", 0), 0u) << dump.out.substr(0, 200);
    EXPECT_EQ(dump.err, "");
}

}  // namespace
