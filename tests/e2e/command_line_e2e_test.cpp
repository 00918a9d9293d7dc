// The command line as people use it: --version, --help, --dump [FILE], wrong arguments, and
// runs without a usable terminal.
#include "e2e_monitor.h"
#include "shell_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using e2e::Lines;
using e2e::ProgramRun;
using e2e::Shell;

// The binary run directly, without a simulated machine, by the tests that need no hardware.
const std::string kProgram = e2e::kBuild + "/ardentis";

TEST(CommandLine, VersionAndHelp) {
    const ProgramRun version = Shell(kProgram + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Ardentis v1.19.4\n");

    const ProgramRun help = Shell(kProgram + " --help");
    EXPECT_EQ(help.status, 0);
    // Each topic only has to appear somewhere in the help text; neither order nor position is
    // checked.
    for (const char* topic : {"usage: ardentis", "--dump", "Ardentis-Dump.txt", "q ", "Up, Down", "PgUp, PgDn", "Home, End",
                              "package, cores, graphics", "uncore and memory", "Min.", "Load", "pelmix", "/dev/pelmix_drv",
                              "scripts/simrun", "symbolic link", "ARDENTIS_DEBUG", "Exit status", "128 + N"}) {
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    }
}

TEST(CommandLine, AWrongArgumentIsOneLineAndTheUsageWithStatus2) {
    // An unknown long option, an unknown short one, a positional argument, two files after --dump
    // and an argument after --version: each must give exit status 2, nothing on standard output,
    // and two lines on standard error, an "ardentis: " message followed by the usage.
    for (const char* arguments : {"--bogus", "-x", "extra", "--dump a b", "--version now"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = Shell(kProgram + " " + arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err), 2) << run.err;
        EXPECT_EQ(run.err.rfind("ardentis: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("\nusage: ardentis"), std::string::npos) << run.err;
    }
}

TEST(CommandLine, DumpGoesToStandardOutputOrAFileWithoutTheDisplay) {
    // "-" sends the dump to standard output. No "Welcome" banner and no escape sequences show that
    // the display never started.
    const ProgramRun toOutput = Shell(e2e::Monitor("intel-desktop", "--dump -"));
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out.rfind("Ardentis v1.19.4 for Linux\n", 0), 0u) << toOutput.out.substr(0, 200);
    EXPECT_NE(toOutput.out.find("Number of cores: 8"), std::string::npos);
    EXPECT_EQ(toOutput.out.find("Welcome"), std::string::npos);
    EXPECT_EQ(toOutput.out.find("\x1b["), std::string::npos) << "no terminal output";

    // head runs only if the dump exited with 0. The relative file name resolves in the shell's
    // working directory.
    const ProgramRun toFile = Shell(e2e::Monitor("intel-desktop", "--dump report.txt") + " && head -n 1 report.txt");
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "Ardentis v1.19.4 for Linux\n");

    // test -s succeeds only for a file that exists and is not empty.
    const ProgramRun byDefault = Shell(e2e::Monitor("intel-desktop", "--dump") + " && test -s Ardentis-Dump.txt && echo written");
    EXPECT_EQ(byDefault.status, 0) << byDefault.err;
    EXPECT_EQ(byDefault.out, "written\n");

    // A directory that does not exist makes the dump fail with status 1 and a single line that
    // names the path.
    const ProgramRun unwritable = Shell(e2e::Monitor("intel-desktop", "--dump /nonexistent/dir/report.txt"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(Lines(unwritable.err), 1) << unwritable.err;
    EXPECT_NE(unwritable.err.find("/nonexistent/dir/report.txt"), std::string::npos) << unwritable.err;
}

TEST(CommandLine, WithoutATerminalTheDisplayIsRefusedInOneLine) {
    // With standard input from /dev/null there is no terminal. The start-up lines still reach
    // standard output before the refusal.
    const ProgramRun run = Shell(e2e::Monitor("intel-desktop") + " < /dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Welcome to Ardentis v1.19.4 for Linux!\nDriver: pelmix module (/dev/pelmix_drv)\nInitializing... OK\n");
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
}

// "/dev/pelmix_drv" is always preferred: asking for the kernel's interfaces (flag or variable)
// changes nothing where the node exists, and a dump keeps its standard error clean.
TEST(CommandLine, TheModuleIsPreferredOverTheKernelInterfaces) {
    // The variable is set in both runs, once with the flag and once with an empty argument, so the
    // variable alone and the variable with the flag are both covered.
    for (const std::string& asked : {std::string("--kernel-interfaces"), std::string()}) {
        SCOPED_TRACE(asked);
        const ProgramRun run =
            Shell("ARDENTIS_KERNEL_INTERFACES=1 " + e2e::Monitor("intel-desktop", asked) + " < /dev/null");
        EXPECT_EQ(run.out, "Welcome to Ardentis v1.19.4 for Linux!\nDriver: pelmix module (/dev/pelmix_drv)\n"
                           "Initializing... OK\n");
    }
    const ProgramRun dump = Shell(e2e::Monitor("intel-desktop", "--kernel-interfaces --dump -"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out.rfind("Ardentis v1.19.4 for Linux\n", 0), 0u);
    EXPECT_NE(dump.out.find("Number of cores: 8"), std::string::npos);
    EXPECT_EQ(dump.err, "");
}

TEST(CommandLine, ATerminalTypeWithoutTerminfoEntryIsOneLine) {
    // script gives the program a pseudo-terminal, so the TERM check is reached. -e passes on the
    // child's exit status, and the 2>&1 inside the command puts the error line into script's
    // output.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    for (const char* term : {"no-such-terminal", ""}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        const ProgramRun run = Shell("TERM=" + std::string(term) + " script -q -e -c \"" + e2e::Monitor("intel-desktop") +
                              " 2>&1\" /dev/null");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("ardentis: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("TERM"), std::string::npos) << run.out;
    }
}

TEST(CommandLine, ATerminalThatCannotMoveTheCursorIsOneLine) {
    if (std::system("command -v script >/dev/null 2>&1 && command -v tic >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "util-linux script or ncurses' tic is not installed";
    }
    // dumb, and an entry of its own that clears the screen but has no cursor addressing.
    char directory[] = "/tmp/ardentis-terminfo-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string terminfo = directory;
    // The source defines columns, lines, clear and bell but no cursor addressing. tic -o compiles
    // it into the private directory, which TERMINFO then points the program at.
    ASSERT_EQ(std::system(("printf 'nocup|no cursor addressing,\\n\\tcols#80, lines#24, clear=\\\\E[H\\\\E[J, bel=^G,\\n' > " +
                           terminfo + "/nocup.src && tic -o " + terminfo + " " + terminfo + "/nocup.src 2>/dev/null")
                              .c_str()),
              0);
    for (const char* term : {"dumb", "nocup"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        const ProgramRun run = Shell("TERMINFO=" + terminfo + " TERM=" + term + " script -q -e -c \"" +
                                     e2e::Monitor("intel-desktop") + " 2>&1\" /dev/null");
        EXPECT_EQ(run.status, 1);
        const size_t error = run.out.find("ardentis: ");
        ASSERT_NE(error, std::string::npos) << run.out;
        EXPECT_NE(run.out.find("cannot move the cursor"), std::string::npos) << run.out;
        std::string line = run.out.substr(error);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        EXPECT_EQ(line.find('\n'), std::string::npos) << run.out;  // one line
    }
    // Removes the compiled terminfo directory after both terminal types have run.
    std::system(("rm -rf " + terminfo).c_str());
}

}  // namespace
