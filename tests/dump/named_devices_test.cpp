// PCI devices with real vendor and device IDs get their names from the pcidevs.txt the build
// generates.
#include "tests/dump/simulated_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The text of the description line whose key is key ("8086", "8086:3e30").
std::string DescriptionOf(const std::string& file, const std::string& key) {
    std::istringstream lines(ReadFile(file));
    for (std::string line; std::getline(lines, line);) {
        // The key must be followed by '=' at the very start of the line, so "8086" cannot match
        // the "8086:3e30" line; for "8086:3e30=Some bridge", the text after the '=' ("Some
        // bridge") is returned.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    // Empty when no line carries the key, and also when the file could not be read, since ReadFile
    // then gives empty text.
    return {};
}

// intel-no-pm-timer (its PCI configuration space is reachable) with its PCI functions replaced
// by an Intel host bridge and an Intel Ethernet controller.
std::string NamedDevicesMachine(const fs::path& directory) {
    std::istringstream original(ReadFile(std::string(SIM_MACHINES) + "/intel-no-pm-timer.machine"));
    std::ostringstream machine;
    for (std::string line; std::getline(original, line);) {
        // Every line beginning with "pci" is dropped, "pci-dword" lines included, so the two
        // functions written below are the machine's only PCI devices.
        if (line.rfind("pci", 0) != 0) machine << line << '\n';
    }
    // The IDs are written in upper case here, while the description file is searched with
    // lower-case keys; the subsystem vendor 1462 is the board looked up as "1462".
    machine << "pci 00:00.0 8086:3E30 class=060000 rev=0D\n"
               "pci 00:19.0 8086:15B8 class=020000 rev=31 subsystem=1462:7C71\n";
    const fs::path path = directory / "named-devices.machine";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the probe reads it.
    std::ofstream(path) << machine.str();
    return path.string();
}

TEST(NamedDevices, NamesComeFromTheGeneratedDescriptionFile) {
    const std::string vendor = DescriptionOf(BUILD_PCIDEVS, "8086");
    const std::string bridge = DescriptionOf(BUILD_PCIDEVS, "8086:3e30");
    const std::string ethernet = DescriptionOf(BUILD_PCIDEVS, "8086:15b8");
    const std::string board = DescriptionOf(BUILD_PCIDEVS, "1462");
    // Each expected report line below is built from these entries, so the build's description file
    // must hold all four.
    ASSERT_FALSE(vendor.empty() || bridge.empty() || ethernet.empty() || board.empty());

    // The process ID in the name keeps test processes running at the same time from sharing a
    // directory.
    const fs::path directory = fs::temp_directory_path() / ("ardentis-named-" + std::to_string(getpid()));
    fs::create_directories(directory);
    const SimulatedDump run = RunOnMachine(NamedDevicesMachine(directory), BUILD_PCIDEVS,
                                           "write ./Ardentis-Dump.txt 'Ardentis v1.19.4 for Linux'");
    fs::remove_all(directory);
    ASSERT_TRUE(run.ran) << run.output;

    // The "Device:" line holds the class name, not the description text; the description comes
    // from the generated file.
    EXPECT_NE(run.report.find("Vendor:\t\t\t" + vendor + "\nDevice:\t\t\tHost to PCI bridge\nDescription:\t\t" +
                              bridge + "\n\nBus #: 0x00, Device #: 0x00, Function #: 0x00\t\t\nVendor ID:\t\t0x8086\n"
                                       "Device ID:\t\t0x3E30\n"),
              std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("Vendor:\t\t\t" + vendor + "\nDevice:\t\t\tEthernet controller\nDescription:\t\t" +
                              ethernet + "\nSubSytem Vendor:\t" + board +
                              "\n\nBus #: 0x00, Device #: 0x19, Function #: 0x00\t\t\n"),
              std::string::npos)
        << run.report;
}

}  // namespace
