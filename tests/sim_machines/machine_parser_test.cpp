// Descriptions no machine can have are refused with the line and the reason: negative power,
// a rate that does not run, inverted ranges, a negative temperature limit, an APIC ID given to
// two processors. Under scripts/simrun the refusal is one line and exit status 2.
#include "sim/machine_parser.h"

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

// Two processors with an energy counter; line 3 is the line under test.
std::string Description(const std::string& line) {
    return "cpus 2\nvendor GenuineIntel\n" + line + "\n";
}

std::string RefusalOf(const std::string& line) {
    try {
        sim::ParseMachine(Description(line));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(MachineParser, RefusesWhatNoMachineCanHaveNamingTheLine) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"msr 0x611 live energy watts=-100", "'watts' must not be negative"},
        {"msr 0x611 live energy watts=10 load-watts=-1", "'load-watts' must not be negative"},
        {"msr 0x19C live thermal tjmax=-5 min=40 max=60", "'tjmax' must not be negative"},
        {"msr 0x19C live thermal min=90 max=10", "'min' 90 lies above 'max' 10"},
        {"msr 0x10 live counter hz=0", "'hz' must be above 0"},
        {"msr 0x10 live counter hz=-3.8e9", "'hz' must be above 0"},
        {"apic-ids 0 0", "APIC ID 0 is given to processors 0 and 1"},
        {"apic-ids 0", "apic-ids needs one id per processor"},
        {"apic bus-mhz=0", "bus-mhz must be above 0"},
        {"uptime -5", "uptime must not be negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string refusal = RefusalOf(c.line);
        EXPECT_EQ(refusal.rfind("line 3: ", 0), 0u) << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    }
    // What a machine can have passes.
    for (const char* line : {"msr 0x611 live energy watts=0 load-watts=80", "msr 0x19C live thermal min=40 max=40",
                             "apic-ids 0 2", "msr 0x10 live counter hz=3.8e9"}) {
        EXPECT_EQ(RefusalOf(line), "") << line;
    }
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
