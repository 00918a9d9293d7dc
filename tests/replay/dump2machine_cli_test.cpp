// scripts/dump2machine and scripts/simrun --dump as a user runs them on good and broken dumps.
#include "replay/replay_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// Put ahead of every command line below as a shell variable assignment; the trailing blank keeps
// it apart from the command that follows.
const std::string kEnvironment = "ARDENTIS_BUILD_DIR=" + Quoted(ARDENTIS_BUILD_DIR) + " ";

std::string Golden(const std::string& machine) { return std::string(DUMP_GOLDENS) + "/" + machine + ".txt"; }

// The dump of core2-duo cut in its PCI section: the last line is half a grid row.
void WriteCutDump(const std::string& path) {
    const std::string text = TextOf(Golden("core2-duo"));
    // Finds the first grid row starting with 20 after the PCI header; +8 passes the newline, "20",
    // the tab and four more characters, so the text stops inside that row.
    const size_t cut = text.find("\n20\t", text.find("PCI Register dump:")) + 8;
    // Binary mode keeps the bytes exactly as cut.
    std::ofstream(path, std::ios::binary) << text.substr(0, cut);
}

TEST(Dump2Machine, WritesTheMachineOfADump) {
    ScratchDirectory dir;
    const ShellResult run = RunIn(dir, kEnvironment + Quoted(DUMP2MACHINE) + " " + Quoted(Golden("core2-duo")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("# Intel(R) Core(TM)2 Duo CPU", 0), 0u) << run.out.substr(0, 200);
    EXPECT_NE(run.out.find("\ncpus 2\n"), std::string::npos);
}

TEST(Dump2Machine, ABrokenDumpGivesOneLineWithTheLineNumberAndNoMachine) {
    ScratchDirectory dir;
    WriteCutDump(dir.File("cut.txt"));
    const std::string cut = TextOf(dir.File("cut.txt"));
    // The cut text ends without a newline, so its last line is numbered one more than its newline
    // count.
    const int lastLine = static_cast<int>(std::count(cut.begin(), cut.end(), '\n')) + 1;
    const ShellResult run = RunIn(dir, kEnvironment + Quoted(DUMP2MACHINE) + " cut.txt");
    // Status 2 and no output: the dump is refused before any machine text is written.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("dump2machine: cut.txt: line " + std::to_string(lastLine) + ": ", 0), 0u) << run.err;
    // The whole complaint fits on one line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Dump2Machine, AFileThatIsNotADumpIsRefused) {
    ScratchDirectory dir;
    std::ofstream(dir.File("notes.txt")) << "my temperatures look wrong\nplease help\n";
    const ShellResult run = RunIn(dir, kEnvironment + Quoted(DUMP2MACHINE) + " notes.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dump2machine: notes.txt: line 2: not a register dump (no rule of dashes under the title)\n");
}

TEST(SimrunDump, ABrokenDumpRunsNothing) {
    ScratchDirectory dir;
    WriteCutDump(dir.File("cut.txt"));
    // The file ran appears only if simrun runs the command despite the broken dump.
    const ShellResult run = RunIn(dir, kEnvironment + Quoted(SIMRUN) + " --dump cut.txt -- touch ran");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("dump2machine: cut.txt: line "), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(dir.File("ran")).good());
}

TEST(SimrunDump, RunsTheCommandOnTheDumpedMachineAndRemovesTheMachineAfterwards) {
    ScratchDirectory dir;
    // With TMPDIR=. a machine file simrun leaves behind would land in the scratch directory, where
    // the loop below looks for it.
    const ShellResult run = RunIn(dir, kEnvironment + "TMPDIR=. " + Quoted(SIMRUN) + " --dump " +
                                           Quoted(Golden("via-nano-x2")) + " -- " + Quoted(PRELOAD_PROBE));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("cpus 2 2 2 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cpuid 1 0x1 0x6FB 0x1020800 "), std::string::npos) << run.out;
    // Every entry of the scratch directory is checked, so a leftover under any name starting with
    // simrun-dump fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("simrun-dump", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
