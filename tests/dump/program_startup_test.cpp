// The real program on a simulated machine, on a pseudo-terminal (util-linux script) and quit
// with 'q' at its first key read: its start-up report shows the register dump step, which
// fails without stopping the program when the report file cannot be opened.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string console;
    bool reportWritten = false;
};

// Runs build/ardentis in a fresh directory; reportIsDirectory puts a directory where the
// report goes. The timeout only keeps a broken program from hanging the suite.
ProgramRun RunProgram(const std::string& machine, bool reportIsDirectory) {
    ProgramRun run;
    std::string pattern = (fs::temp_directory_path() / "ardentis-program-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return run;
    const fs::path directory = pattern;
    if (reportIsDirectory) fs::create_directory(directory / "Ardentis-Dump.txt");

    const std::string program = std::string(ARDENTIS_BUILD_DIR) + "/ardentis";
    const std::string inner = "'" + std::string(SIMRUN) + "' " + machine + " -- '" + program + "'";
    const std::string command = "cd '" + directory.string() + "' && printf q | TERM=xterm ARDENTIS_BUILD_DIR='" +
                                ARDENTIS_BUILD_DIR + "' timeout 120 script -q -e -c \"" + inner + "\" /dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.console.append(buffer.data(), n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.reportWritten = fs::is_regular_file(directory / "Ardentis-Dump.txt");
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return run;
}

TEST(ProgramStartup, TheDumpStepReportsOkOrFailedAndStartUpGoesOn) {
    if (system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    const struct {
        const char* what;
        bool reportIsDirectory;
        const char* step;
        bool written;
    } cases[] = {
        {"a writable directory", false, "Creating register dump... OK\r\n", true},
        {"a report path that cannot be opened", true, "Creating register dump... Failed\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunProgram("core2-duo", c.reportIsDirectory);
        EXPECT_EQ(run.status, 0) << run.console;
        const size_t step = run.console.find(c.step);
        ASSERT_NE(step, std::string::npos) << run.console;
        EXPECT_NE(run.console.find("Initializing... OK\r\n"), std::string::npos);
        // The start-up report goes on with the MP table line after the dump step.
        EXPECT_EQ(run.console.find("Read Imps success\r\n"), step + std::string(c.step).size()) << run.console;
        EXPECT_EQ(run.reportWritten, c.written);
    }
}

}  // namespace
