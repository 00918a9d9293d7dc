/*
 * Checks how PciDeviceList fills a DescribedRecord's names from a description file, using a
 * temporary file of hex-keyed name lines and a fake kernel. Each test calls Describe or
 * MatchDevice and compares the vendor, device, sub-vendor and class names it reads back. Any name
 * that finds no entry reads "(none)". The class name comes from the class code alone, even when
 * the file cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "description_test_support.h"
#include "diagnostics/pci_device_list.h"
#include "fake_pci_kernel.h"

namespace {

// Keys are hex vendor, vendor:device, vendor:device:revision or vendor:device:subvendor:subdevice,
// each followed by '=' and a name. The revision line's value starts with a second '='. The cases
// below expect that text to follow the device name: "Root Complex" plus " rev C1" gives "Root
// Complex rev C1".
const char* const kAmdFile =
    "1022=AMD\n"
    "1022:1450=Root Complex\n"
    "1022:1450:C1== rev C1\n"
    "1022:1450:1022:1450=Root Complex (AMD board)\n"
    "1022:1481=IOMMU\n"
    "1043=ASUSTeK\n"
    "1043:8877=Some ASUS device\n";

class PciDescribeTest : public testing::Test {
protected:
    // The members are declared file, kernel, list, so the file and the fake kernel are built
    // before list's constructor reads file.Path() and takes &kernel. Reordering the declarations
    // would hand list an unconstructed file.
    PciDescribeTest() : list(8192, true, &kernel, file.Path()) {}

    TempDescriptionFile file{kAmdFile};
    FakePciKernel kernel;
    PciDeviceList list;
};

struct MatchCase {
    const char* what;
    uint32_t device, subVendor, subDevice, revision;
    const char* deviceName;
};

// Only an exact subvendor:subdevice pair selects the subsystem name. Swapped halves (1450:1022)
// and another subsystem fall back to the plain device name. The byte case passes 0x1C1 and still
// matches C1, so only the low eight bits of the revision are compared.
const MatchCase kMatchCases[] = {
    {"plain device", 0x1450, 0x0000, 0x0000, 0x00, "Root Complex"},
    {"its subsystem", 0x1450, 0x1022, 0x1450, 0x00, "Root Complex (AMD board)"},
    {"another subsystem", 0x1450, 0x1043, 0x1450, 0x00, "Root Complex"},
    {"subsystem halves swapped", 0x1450, 0x1450, 0x1022, 0x00, "Root Complex"},
    {"revision of a continuation line", 0x1450, 0x1043, 0x8877, 0xC1, "Root Complex rev C1"},
    {"revision compared as a byte", 0x1450, 0x0000, 0x0000, 0x1C1, "Root Complex rev C1"},
    {"other device of the vendor", 0x1481, 0x0000, 0x0000, 0x00, "IOMMU"},
};

TEST_F(PciDescribeTest, NamesTheMostParticularEntryOfTheDevice) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.what);
        DescribedRecord record(0x1022, c.device, c.subVendor, c.subDevice, c.revision);
        list.Describe(&record);
        EXPECT_EQ(c.deviceName, record.Device());
        EXPECT_EQ("AMD", record.Vendor());
    }
}

TEST_F(PciDescribeTest, UnlistedDeviceOrVendorGetsNoNames) {
    DescribedRecord unlistedDevice(0x1022, 0x9999);
    list.Describe(&unlistedDevice);
    EXPECT_EQ("(none)", unlistedDevice.Device());
    EXPECT_EQ("(none)", unlistedDevice.Vendor());

    DescribedRecord unlistedVendor(0x8086, 0x1450);
    list.Describe(&unlistedVendor);
    EXPECT_EQ("(none)", unlistedVendor.Vendor());
}

TEST_F(PciDescribeTest, NamesTheSubsystemVendor) {
    DescribedRecord record(0x1022, 0x1450, 0x1043, 0x8877);
    list.Describe(&record);
    EXPECT_EQ("ASUSTeK", record.SubVendor());

    DescribedRecord unlisted(0x1022, 0x1450, 0x5555, 0x0001);
    list.Describe(&unlisted);
    EXPECT_EQ("(none)", unlisted.SubVendor());
}

TEST_F(PciDescribeTest, SetsTheClassName) {
    DescribedRecord record(0x1022, 0x1450);
    record.classCode = 0x06;
    list.Describe(&record);
    EXPECT_STREQ("Host to PCI bridge", record.className);
}

// With vendor 0x8086 absent from kAmdFile, any name left over from the first call would still read
// "Root Complex" here.
TEST_F(PciDescribeTest, DescribingAgainReplacesTheNames) {
    DescribedRecord record(0x1022, 0x1450);
    list.Describe(&record);
    record.vendorId = 0x8086;
    list.Describe(&record);
    EXPECT_EQ("(none)", record.Vendor());
    EXPECT_EQ("(none)", record.Device());
}

// The vendor description does list device 0x1450, yet MatchDevice refuses a record whose vendorId
// differs from the description's 0x1043 and leaves the device name unset.
TEST_F(PciDescribeTest, MatchDeviceChecksTheVendorId) {
    CVendorDescription asus(0x1043, "ASUSTeK");
    asus.Devices().Add(new CDeviceDescription(0x1450, 0, 0, "Not AMD's"), true);
    DescribedRecord record(0x1022, 0x1450);
    EXPECT_FALSE(list.MatchDevice(&asus, &record));
    EXPECT_EQ("(none)", record.Device());
    record.vendorId = 0x1043;
    EXPECT_TRUE(list.MatchDevice(&asus, &record));
    EXPECT_EQ("Not AMD's", record.Device());
}

// With no readable file there are no vendor, device or sub-vendor names. The class name still
// follows from class code 0x03.
TEST(PciDescribeWithoutFileTest, GivesOnlyTheClassName) {
    FakePciKernel kernel;
    PciDeviceList list(8192, true, &kernel, "/nonexistent/pcidevs.txt");
    DescribedRecord record(0x1022, 0x1450, 0x1022, 0x1450);
    record.classCode = 0x03;
    record.subClassCode = 0x80;
    list.Describe(&record);
    EXPECT_EQ("(none)", record.Vendor());
    EXPECT_EQ("(none)", record.Device());
    EXPECT_EQ("(none)", record.SubVendor());
    EXPECT_STREQ("Display controller", record.className);
}

}  // namespace
