// The start-up step "Creating register dump... ": "OK" for a written report, "Failed" and the
// reason on the next line for a report that could not be written, on a simulated machine and
// without the driver.
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Puts a directory at the report's file name inside the given directory, so the path exists but is
// not a regular file and opening it for writing fails, even as root; create_directory returns
// false without throwing if the directory already exists.
void MakeReportPathADirectory(const std::string& directory) {
    fs::create_directory(fs::path(directory) / "Ardentis-Dump.txt");
}

TEST(StartupDump, WrittenReportIsOk) {
    const SimulatedDump run = RunOnMachine("core2-duo", "", "startup");
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(run.output, "Creating register dump... OK\n");
    // rfind with position 0 can only match at index 0, so this checks that the report starts with
    // the header line.
    EXPECT_EQ(run.report.rfind("Ardentis v1.19.4 for Linux\n", 0), 0u);
}

TEST(StartupDump, AReportFileThatCannotBeOpenedIsFailedAndStartUpGoesOn) {
    // Even root cannot open a directory for writing.
    const SimulatedDump run = RunOnMachine("core2-duo", "", "startup", MakeReportPathADirectory);
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(run.output,
              "Creating register dump... Failed\n"
              "ardentis: no register dump: ./Ardentis-Dump.txt is not a regular file: nothing is written through it "
              "(remove it or name another file)\n");
}

// The same hook runs for both cases: in the first, its directory sits exactly at the written path;
// in the second, the path goes through ./missing, which the hook never creates. The program prints
// the error number followed by a newline.
TEST(StartupDump, TheWriterReturnsTheErrorNumber) {
    const struct {
        const char* what;
        const char* path;
        int error;
    } cases[] = {
        {"a directory at the path", "./Ardentis-Dump.txt", EEXIST},
        {"a directory that does not exist", "./missing/Ardentis-Dump.txt", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedDump run = RunOnMachine("core2-duo", "", std::string("write ") + c.path + " 'Ardentis v1.19.4 for Linux'",
                                               MakeReportPathADirectory);
        ASSERT_TRUE(run.ran) << run.output;
        EXPECT_EQ(run.output, std::to_string(c.error) + "\n");
    }
}

TEST(StartupDump, WithoutTheDriverNothingIsWritten) {
    // The expected output depends on the hardware read failing, which cannot be relied on where
    // the driver node exists.
    if (access("/dev/pelmix_drv", F_OK) == 0) GTEST_SKIP() << "a pelmix driver is loaded on this machine";
    // A name built from the process id keeps runs in separate directories. The probe is started
    // with this directory as its working directory, so a default report path relative to it would
    // land here, where the check after the run looks.
    const fs::path directory = fs::temp_directory_path() / ("ardentis-nodriver-" + std::to_string(getpid()));
    fs::create_directories(directory);
    FILE* pipe = popen(("cd '" + directory.string() + "' && '" + DUMP_PROBE + "' startup 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[256] = {};
    // At most 255 bytes are read; n, not the terminating zero, sets the string's length.
    const size_t n = fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(text, n),
              "Creating register dump... Failed\nardentis: no register dump: the hardware could not be read\n");
    EXPECT_FALSE(fs::exists(directory / "Ardentis-Dump.txt"));
    fs::remove_all(directory);
}

}  // namespace
