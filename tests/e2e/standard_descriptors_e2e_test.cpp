// Started with standard input, output or error closed (as service managers, cron and scripts
// can start it): no lock object takes their numbers, so nothing the program writes ends up in
// one, and the next run starts at once.
#include "e2e_monitor.h"
#include "shell_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::ProgramRun;
using e2e::Shell;
using e2e::Shm;

struct ClosedCase {
    const char* name;
    const char* arguments;  // the monitor's, with the redirection that closes descriptors
};

const ClosedCase kClosedCases[] = {
    {"dump to a closed standard output", "--dump - >&-"},
    {"dump to a file, output and error closed", "--dump report.txt >&- 2>&-"},
    {"monitor with standard input closed", "<&- > /dev/null 2>&1"},
    {"monitor with all three closed", "<&- >&- 2>&-"},
};

TEST(StandardDescriptors, ClosedOnesNeverBecomeLockObjects) {
    const std::string unavailable = e2e::PrivateShmUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    for (const ClosedCase& c : kClosedCases) {
        SCOPED_TRACE(c.name);
        // Another tool keeps "Access_PCI" (the first object the program opens) in place, so
        // that what the run leaves in it can be seen afterwards.
        const std::string script =
            std::string("'") + OTHER_TOOL + "' hold Access_PCI > tool &\n"
            "tool=$!\n"
            "while [ ! -s tool ]; do sleep 0.05; done\n" +
            e2e::Monitor("intel-desktop", c.arguments) + "\n"
            "for f in /dev/shm/*; do case $f in *.holders) ;; *) echo \"$(basename $f) $(stat -c %s $f)\" >> sizes;; esac; done\n"
            "timeout 20 " + e2e::Monitor("intel-desktop", "--dump -") + " > next.txt\n"
            "echo \"next $?\"\n"
            "head -n 1 next.txt\n"
            "cat sizes\n"
            "kill $tool\n";
        const ProgramRun run = Shell(script, Shm::Private);
        EXPECT_EQ(run.out, "next 0\nArdentis v1.19.4 for Linux\nAccess_PCI 44\n") << run.err;
    }
}

}  // namespace
