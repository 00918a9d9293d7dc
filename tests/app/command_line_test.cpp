/*
 * Runs ParseCommandLine over each argument form and checks the mode, the dump path, the
 * kernel-interfaces flag and the error text. --dump takes at most one following argument that is
 * not an option, and defaults to ./Ardentis-Dump.txt. --kernel-interfaces combines only with the
 * monitor and the dump, in either order.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, EachFormFindsItsModeAndDumpFile) {
    const struct {
        std::vector<std::string> args;
        RunMode mode;
        std::string dumpPath;
        bool kernelInterfaces = false;
    } cases[] = {
        {{}, RunMode::Monitor, ""},
        {{"--version"}, RunMode::Version, ""},
        {{"--help"}, RunMode::Help, ""},
        {{"-h"}, RunMode::Help, ""},
        {{"--dump"}, RunMode::Dump, "./Ardentis-Dump.txt"},
        {{"--dump", "-"}, RunMode::Dump, "-"},
        {{"--dump", "report.txt"}, RunMode::Dump, "report.txt"},
        {{"--dump=/tmp/r.txt"}, RunMode::Dump, "/tmp/r.txt"},
        {{"--dump="}, RunMode::Invalid, ""},
        {{"--dump", "--help"}, RunMode::Invalid, ""},  // an option is not a file name
        {{"--dump", "a", "b"}, RunMode::Invalid, ""},
        {{"--version", "x"}, RunMode::Invalid, ""},
        {{"--verbose"}, RunMode::Invalid, ""},
        {{"-"}, RunMode::Invalid, ""},
        {{"file"}, RunMode::Invalid, ""},
        // --kernel-interfaces goes with the monitor and the dump, before or after.
        {{"--kernel-interfaces"}, RunMode::Monitor, "", true},
        {{"--kernel-interfaces", "--dump", "-"}, RunMode::Dump, "-", true},
        {{"--dump", "r.txt", "--kernel-interfaces"}, RunMode::Dump, "r.txt", true},
        {{"--dump", "--kernel-interfaces"}, RunMode::Dump, "./Ardentis-Dump.txt", true},
        {{"--kernel-interfaces", "--help"}, RunMode::Invalid, ""},
        {{"--version", "--kernel-interfaces"}, RunMode::Invalid, ""},
        {{"--kernel-interfaces=1"}, RunMode::Invalid, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // Each case is parsed from the argument list alone, so the cases share no state.
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.mode, c.mode);
        // The flag is checked only on accepted lines, since an invalid line's other fields are not
        // specified by these cases.
        if (c.mode != RunMode::Invalid) {
            EXPECT_EQ(line.kernelInterfaces, c.kernelInterfaces);
        }
        if (c.mode == RunMode::Dump) {
            EXPECT_EQ(line.dumpPath, c.dumpPath);
        }
        if (c.mode == RunMode::Invalid) {
            // rfind from position 0 tests for the "ardentis: " prefix without searching the rest
            // of the text.
            EXPECT_EQ(line.error.rfind("ardentis: ", 0), 0u) << line.error;
            EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
        }
    }
}

}  // namespace
