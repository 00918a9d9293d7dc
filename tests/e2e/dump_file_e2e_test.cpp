// The register dump file as it meets other files: a symbolic link at its name is never written
// through, and a dump that does not fit leaves the previous one as it was.
#include "e2e_monitor.h"
#include "shell_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Lines;
using e2e::ProgramRun;
using e2e::Shell;
using e2e::Shm;

TEST(DumpFile, ASymbolicLinkAtTheNameIsNeverWrittenThrough) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    const struct {
        const char* what;
        std::string command;  // output and error go to the file "console"
    } cases[] = {
        {"--dump", e2e::Monitor("intel-desktop", "--dump") + " > console 2>&1"},
        // The monitor in a terminal, quitting at once.
        {"the dump at start-up",
         "printf q | TERM=xterm script -q -e -c \"" + e2e::Monitor("intel-desktop") + "\" /dev/null > console 2>&1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Shell("mkdir work && cd work\n"
                                     "echo 'someone else'\"'\"'s file' > ../other.txt\n"
                                     "ln -s ../other.txt Ardentis-Dump.txt\n" +
                                     c.command + "\n"
                                     "cat ../other.txt\n"
                                     "ls -A\n"
                                     "cat console >&2\n");
        EXPECT_EQ(run.out, "someone else's file\nArdentis-Dump.txt\nconsole\n");
        EXPECT_NE(run.err.find("ardentis: no register dump: ./Ardentis-Dump.txt is a symbolic link: nothing is "
                               "written through it"),
                  std::string::npos)
            << run.err;
    }
}

TEST(DumpFile, OnAFullFilesystemThePreviousDumpStaysByteForByte) {
    const std::string unavailable = e2e::PrivateShmUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // 20 KiB take the first part of a dump, not all of it.
    const ProgramRun run = Shell("mkdir small && mount -t tmpfs -o size=20k ardentis-small small || exit 97\n"
                                 "cd small\n"
                                 "head -c 5000 /dev/urandom > Ardentis-Dump.txt\n"
                                 "cp Ardentis-Dump.txt ../previous\n" +
                                     e2e::Monitor("ryzen9-5900x", "--dump") + "\n"
                                     "echo \"status $?\"\n"
                                     "cmp Ardentis-Dump.txt ../previous && echo intact\n"
                                     "ls -A\n"
                                     "cd .. && umount small\n",
                                 Shm::Private);
    EXPECT_EQ(run.out, "status 1\nintact\nArdentis-Dump.txt\n");
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("ardentis: no register dump: ./Ardentis-Dump.txt: No space left on device"),
              std::string::npos)
        << run.err;
}

}  // namespace
