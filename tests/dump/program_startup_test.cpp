// The real program on a simulated machine, on a pseudo-terminal (util-linux script) and quit
// with 'q' at its first key read: its start-up report shows the register dump step, which
// fails without stopping the program when the report file cannot be opened, and the processor
// clock measured with the simulated machine's time-stamp counter.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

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
        const char* step;  // with the reason line after "Failed"
        bool written;
    } cases[] = {
        {"a writable directory", false, "Creating register dump... OK\r\n", true},
        {"a report path that cannot be written", true,
         "Creating register dump... Failed\r\nardentis: no register dump: ./Ardentis-Dump.txt is not a regular file: "
         "nothing is written through it (remove it or name another file)\r\n",
         false},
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

// The first number the console shows after the pattern's text (its group 1), 0 when none.
double FirstReading(const std::string& console, const std::regex& pattern) {
    std::smatch match;
    return std::regex_search(console, match, pattern) ? std::stod(match[1].str()) : 0.0;
}

// "OS CPU MHz: " is the processor clock measured against the reference timer with RDTSC, and
// the Zen bus clock shown in the frequency line ("4300.00MHz (100.00 x 43.00)") is that clock
// over the base multiplier: both are the simulated machine's, whatever the host's clock. The
// start-up clock is taken in a few microseconds, so a run on a busy host may miss; the best of
// three runs counts.
TEST(ProgramStartup, MeasuredClocksAreTheSimulatedMachines) {
    if (system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux script is not installed";
    const std::regex osClock("OS CPU MHz: ([0-9.]+)");
    const std::regex busClock("MHz \\(([0-9.]+) x ");
    const struct {
        const char* machine;
        double processorMhz;
        double busMhz;  // 0: not measured from the counter
    } cases[] = {
        {"ryzen9-3950x", 3500, 100},
        {"strix-point-laptop", 2000, 100},
        {"intel-desktop", 3800, 0},
        {"pentium3-desktop", 800, 0},
        {"via-nano-x2", 1600, 0},
    };
    constexpr int kRuns = 3;
    // The start-up measures over a few microseconds of trapped counter reads, which a busy host
    // or a sanitizer build stretches; the host's own counter is off by far more than this.
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kProcessorTolerance = 0.3;
#else
    constexpr double kProcessorTolerance = 0.2;
#endif
    constexpr double kBusTolerance = 0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        double processorError = 1e9;
        double busError = 1e9;
        std::string console;
        for (int i = 0; i < kRuns && (processorError > kProcessorTolerance || busError > kBusTolerance); i++) {
            const ProgramRun run = RunProgram(c.machine, false);
            ASSERT_EQ(run.status, 0) << run.console;
            console = run.console;
            processorError = std::min(processorError, std::fabs(FirstReading(console, osClock) / c.processorMhz - 1));
            busError = c.busMhz == 0 ? 0 : std::min(busError, std::fabs(FirstReading(console, busClock) / c.busMhz - 1));
        }
        EXPECT_LE(processorError, kProcessorTolerance) << console;
        EXPECT_LE(busError, kBusTolerance) << console;
    }
}

}  // namespace
