/*
 * Tests the conversion of a pci.ids-style database into the description file that PciDeviceList
 * loads. In the input, tab depth marks vendor, device and subsystem lines. The output has
 * '='-separated hex-keyed lines plus ';' comment lines. Convert runs ConvertPciIds between string
 * streams, and Entries strips the comment lines so the expectations compare entries only. Further
 * tests cover DescriptionValue's trimming and cutting of names, a round trip through the real
 * loader, and the standalone converter program that the build runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "description_test_support.h"
#include "diagnostics/description_file.h"
#include "diagnostics/pci_device_list.h"
#include "diagnostics/tools/pci_ids_converter.h"
#include "fake_pci_kernel.h"

namespace {

// DIAGNOSTICS_FIXTURES is a macro supplied by the build; every fixture test reads this one
// database.
const std::string kFixture = std::string(DIAGNOSTICS_FIXTURES) + "/pci.ids";

std::string Convert(const std::string& database) {
    std::istringstream in(database);
    std::ostringstream out;
    ardentis::ConvertPciIds(in, out);
    return out.str();
}

// A path that cannot be opened streams no characters, so the result is an empty string rather than
// an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The output without its leading comment lines.
std::string Entries(const std::string& output) {
    // Blank lines are dropped as well, so expectations do not depend on the header or version
    // lines the converter writes.
    std::istringstream in(output);
    std::string line, entries;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ';') entries += line + "\n";
    }
    return entries;
}

TEST(PciIdsConverterTest, WritesVendorDeviceAndSubsystemLines) {
    EXPECT_EQ("1022=AMD\n"
              "1022:1450=Root Complex\n"
              "1022:1450:1043:8877=Board\n"
              "8086=Intel\n",
              Entries(Convert("# comment\n"
                              "1022  AMD\n"
                              "\t1450  Root Complex\n"
                              "\t\t1043 8877  Board\n"
                              "\n"
                              "8086  Intel\n")));
}

// A "C" line opens the class section, and the indented lines under it must not become device or
// subsystem entries. The next vendor line, 8086, ends that section, which is why 8086 and its
// device 1237 are written.
TEST(PciIdsConverterTest, LeavesOutTheClassSection) {
    EXPECT_EQ("1022=AMD\n8086=Intel\n8086:1237=PMC\n",
              Entries(Convert("1022  AMD\n"
                              "C 06  Bridge\n"
                              "\t0604  Looks like a device\n"
                              "\t\t0000 0001  Looks like a subsystem\n"
                              "8086  Intel\n"
                              "\t1237  PMC\n")));
}

// "10zz" is not hex, so the vendor and the device under it are dropped. "12" is too short for a
// device id, so it and the subsystem under it are dropped. The readable vendor 8086 between them
// is still written.
TEST(PciIdsConverterTest, DropsEntriesBelowAnUnreadableParent) {
    EXPECT_EQ("8086=Intel\n",
              Entries(Convert("10zz  Broken vendor\n"
                              "\t1450  Its device\n"
                              "8086  Intel\n"
                              "\t12  Short device id\n"
                              "\t\t1043 8877  Subsystem of the unreadable device\n")));
}

// A "#\tVersion:" header line becomes a "; version" comment, which Entries would strip.
TEST(PciIdsConverterTest, RecordsTheDatabaseVersion) {
    EXPECT_NE(std::string::npos, Convert("#\tVersion: 2099.01.01\n").find("; version 2099.01.01\n"));
}

struct ValueCase {
    const char* name;
    const char* value;
};

// Names are trimmed at both ends, and '=' and ';' inside them are kept. A leading '=' gets a space
// put before it, so the value no longer begins with '='; a name of blanks only becomes empty.
const ValueCase kValueCases[] = {
    {"Plain name", "Plain name"},
    {"  blanks around \t ", "blanks around"},
    {"a=b; c", "a=b; c"},
    {";starts with a semicolon", ";starts with a semicolon"},
    {"=starts with equals", " =starts with equals"},
    {" \t ", ""},
};

TEST(PciIdsConverterTest, DescriptionValueKeepsNamesReadable) {
    for (const ValueCase& c : kValueCases) {
        EXPECT_EQ(c.value, ardentis::DescriptionValue(c.name, 100)) << c.name;
    }
}

TEST(PciIdsConverterTest, DescriptionValueCutsAtACharacterBoundary) {
    // The cut never splits a multi-byte UTF-8 character: with 2 bytes allowed, 'a' plus the first
    // byte of the two-byte e-acute would split it, so only "a" remains.
    EXPECT_EQ("abc", ardentis::DescriptionValue("abcdef", 3));
    EXPECT_EQ("a", ardentis::DescriptionValue("a\xC3\xA9z", 2));  // does not split the two bytes of an e-acute
}

TEST(PciIdsConverterTest, LongNamesStillFitALine) {
    // The first entry line is the vendor's, so the substring after the first newline is the device
    // line. Its length, newline included, must stay within kMaxDescriptionLineBytes while it still
    // begins with the key and the name's first characters.
    std::string output = Entries(Convert("1022  AMD\n\t1450  " + std::string(3000, 'x') + "\n"));
    std::string deviceLine = output.substr(output.find('\n') + 1);
    EXPECT_LE(deviceLine.size(), ardentis::kMaxDescriptionLineBytes);
    EXPECT_EQ(0u, deviceLine.rfind("1022:1450=xxx", 0));
}

// The fixture converted and read back by the program's own loader finds every name.
TEST(PciIdsConverterTest, RoundTripThroughTheDescriptionLoader) {
    FakePciKernel kernel;
    TempDescriptionFile file(Convert(ReadFile(kFixture)));
    PciDeviceList list(8192, true, &kernel, file.Path());

    // These names contain ';', '=' and a leading " =", and each must reach the loader unchanged.
    // Sub-vendor "(none)" is expected where the subsystem vendor is 0.
    struct Expected {
        uint32_t vendor, device, subVendor, subDevice;
        const char* vendorName;
        const char* deviceName;
        const char* subVendorName;
    } const cases[] = {
        {0x1022, 0x1450, 0, 0, "Advanced Micro Devices, Inc. [AMD]", "Family 17h (Models 00h-0fh) Root Complex", "(none)"},
        {0x1022, 0x1450, 0x1022, 0x1450, "Advanced Micro Devices, Inc. [AMD]", "Family 17h Root Complex (board)",
         "Advanced Micro Devices, Inc. [AMD]"},
        {0x1022, 0x1440, 0, 0, "Advanced Micro Devices, Inc. [AMD]", "Matisse/Vermeer Data Fabric: Device 18h; Function 0",
         "(none)"},
        {0x111A, 0x0005, 0x111A, 0x0009, "Efficient Networks, Inc", "ENI-3060 ADSL (VPI=0)", "Efficient Networks, Inc"},
        {0x111A, 0x0005, 0x111A, 0x0809, "Efficient Networks, Inc", "ENI-3060 ADSL (VPI=0 or 8)", "Efficient Networks, Inc"},
        {0x1B4B, 0x9230, 0, 0, "Marvell; Technology = Group Ltd.", " =Odd name starting with an equals sign", "(none)"},
        {0x8086, 0x1237, 0x1AF4, 0x1100, "Intel Corporation", "Qemu virtual machine", "(none)"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.deviceName);
        DescribedRecord record(c.vendor, c.device, c.subVendor, c.subDevice);
        list.Describe(&record);
        EXPECT_EQ(c.vendorName, record.Vendor());
        EXPECT_EQ(c.deviceName, record.Device());
        EXPECT_EQ(c.subVendorName, record.SubVendor());
    }
}

TEST(PciIdsConverterTest, ClassListEntriesDoNotBecomeDevices) {
    std::string output = Convert(ReadFile(kFixture));
    EXPECT_EQ(std::string::npos, output.find("Looks like a device"));
    EXPECT_EQ(std::string::npos, output.find("Mass storage"));
}

// The converter program, as the build runs it, writes what the conversion gives.
TEST(PciIdsConverterTest, ProgramWritesTheConvertedFile) {
    // The process id in the file name keeps runs started at the same time from sharing an output
    // file. PCIDEVS_CONVERT is the converter's path, supplied by the build, and the single quotes
    // keep the paths as single shell arguments.
    std::string output = testing::TempDir() + "pcidevs-convert-" + std::to_string(::getpid()) + ".txt";
    std::string command = std::string(PCIDEVS_CONVERT) + " '" + kFixture + "' '" + output + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(Convert(ReadFile(kFixture)), ReadFile(output));
    std::remove(output.c_str());
}

TEST(PciIdsConverterTest, ProgramFailsOnAMissingDatabase) {
    std::string output = testing::TempDir() + "pcidevs-missing-" + std::to_string(::getpid()) + ".txt";
    // A missing input must give a nonzero exit status and create no output file; the program's
    // error text is sent to /dev/null.
    std::string command = std::string(PCIDEVS_CONVERT) + " /nonexistent/pci.ids '" + output + "' 2>/dev/null";
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_EQ(nullptr, std::fopen(output.c_str(), "r"));
}

}  // namespace
