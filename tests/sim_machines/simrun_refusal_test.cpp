// A description the simulation cannot use (tests/driver/sim_machine_test.cpp has the reasons)
// ends a command under scripts/simrun with one line naming the file, the line and the reason,
// and exit status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace {

// Two processors; line 3 is the line under test.
std::string Description(const std::string& line) {
    return "cpus 2\nvendor GenuineIntel\n" + line + "\n";
}

TEST(MachineParser, SimrunEndsWithTheRefusalAndStatus2) {
    const std::string path = "/tmp/ardentis-refused-" + std::to_string(::getpid()) + ".machine";
    std::ofstream(path) << Description("msr 0x611 live energy watts=-100");
    const std::string command = "ARDENTIS_BUILD_DIR=" ARDENTIS_BUILD_DIR " " ARDENTIS_SOURCE_DIR "/scripts/simrun " + path +
                                " -- true 2>" + path + ".err";
    const int status = std::system(command.c_str());
    std::ifstream err(path + ".err");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::remove((path + ".err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(message.find(path + ": line 3: 'watts' must not be negative"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

}  // namespace
