/*
 * Tests PciDeviceList::Scan against a FakePciKernel holding functions built by MakeFunction from a
 * bus, device and function number, three register dwords and a multi-function flag. Scan appends
 * one record per function it accepts, in bus, device, function order, and GetDevice returns them
 * by index. The list's constructor flag and Scan's argument decide whether each function's
 * register image is read and named from the description file. Other tests cover which functions
 * get probed, how the identification dwords are split, and what a failed register read leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "description_test_support.h"
#include "diagnostics/pci_device_list.h"
#include "fake_pci_kernel.h"

namespace {

constexpr uint32_t kHostBridgeClass = 0x06000000;  // class 06, sub-class 00, interface 00, revision 00

// "bus:device.function" of every record, in scan order.
std::vector<std::string> Addresses(PciDeviceList& list) {
    std::vector<std::string> addresses;
    char text[32];
    // GetDevice returns null at the first index past the list, which ends the loop.
    for (int i = 0; PCIDevices* d = list.GetDevice(i); ++i) {
        std::snprintf(text, sizeof(text), "%02X:%02X.%X", d->bus, d->device, d->function);
        addresses.push_back(text);
    }
    return addresses;
}

using Strings = std::vector<std::string>;

TEST(PciScanTest, SingleFunctionDeviceYieldsOneRecord) {
    FakePciKernel kernel;
    // Without the multi-function flag only function 0 is probed, so the copy answering at function
    // 1 must not appear.
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    // Answers at function 1 too, as some single-function devices do; the header says not to look.
    kernel.Add(MakeFunction(0, 0, 1, 0x14501022, kHostBridgeClass, 0, false));
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    EXPECT_EQ((Strings{"00:00.0"}), Addresses(list));
}

TEST(PciScanTest, MultiFunctionDeviceIsProbedAtEveryFunction) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    // Device 0x18 is multi-function, so every function number is tried. Functions 3 and 7 appear,
    // while function 5 is left out because its state is set to 2.
    kernel.Add(MakeFunction(0, 0x18, 0, 0x14401022, kHostBridgeClass, 0, true));
    kernel.Add(MakeFunction(0, 0x18, 3, 0x14431022, kHostBridgeClass, 0, false));
    kernel.Add(MakeFunction(0, 0x18, 7, 0x14471022, kHostBridgeClass, 0, false));
    FakePciFunction notStrict = MakeFunction(0, 0x18, 5, 0x14451022, kHostBridgeClass, 0, false);
    notStrict.state = 2;
    kernel.Add(notStrict);
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    EXPECT_EQ((Strings{"00:00.0", "00:18.0", "00:18.3", "00:18.7"}), Addresses(list));
}

TEST(PciScanTest, ScansScanLimitOver32BusesAndOnlyThoseWithAFunctionZero) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    kernel.Add(MakeFunction(1, 4, 0, 0x15331022, kHostBridgeClass, 0, false));  // bus 1 has no 00.0
    kernel.Add(MakeFunction(2, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    kernel.Add(MakeFunction(2, 31, 0, 0x15331022, kHostBridgeClass, 0, false));
    FakePciFunction stateTwo = MakeFunction(2, 5, 0, 0x15331022, kHostBridgeClass, 0, false);
    stateTwo.state = 2;
    kernel.Add(stateTwo);

    // The scan limit is divided by 32 to get the bus count. 64 / 32 = 2 and 95 / 32 = 2 both scan
    // buses 0 and 1, and bus 1 is skipped for lacking function 00.0. (96 + 31) / 32 = 3 adds bus
    // 2, where 00.0 and 1F.0 are found and the state-2 function at 05.0 is not.
    PciDeviceList twoBuses(64, false, &kernel, "");
    twoBuses.Scan(false);
    EXPECT_EQ((Strings{"00:00.0"}), Addresses(twoBuses));

    PciDeviceList stillTwoBuses(95, false, &kernel, "");
    stillTwoBuses.Scan(false);
    EXPECT_EQ((Strings{"00:00.0"}), Addresses(stillTwoBuses));

    PciDeviceList threeBuses(96 + 31, false, &kernel, "");
    threeBuses.Scan(false);
    EXPECT_EQ((Strings{"00:00.0", "02:00.0", "02:1F.0"}), Addresses(threeBuses));
}

TEST(PciScanTest, DecodesTheIdentificationRegisters) {
    FakePciKernel kernel;
    // Although this function is added first, it is record 1, because records follow address order.
    // Its dwords split as traced below: 0x14531022 gives vendor 0x1022 and device 0x1453.
    // 0x0C0330A2 gives class 0C, sub-class 03, interface 30 and revision A2. 0x88771043 gives
    // subsystem vendor 0x1043 and device 0x8877.
    kernel.Add(MakeFunction(0, 1, 0, 0x14531022, 0x0C0330A2, 0x88771043, false));
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    PCIDevices* d = list.GetDevice(1);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0u, d->bus);
    EXPECT_EQ(1u, d->device);
    EXPECT_EQ(0x1022u, d->vendorId);
    EXPECT_EQ(0x1453u, d->deviceId);
    EXPECT_EQ(0x0Cu, d->classCode);
    EXPECT_EQ(0x03u, d->subClassCode);
    EXPECT_EQ(0x30u, d->progInterface);
    EXPECT_EQ(0xA2u, d->revisionId);
    EXPECT_EQ(0x1043u, d->subSystemVendorId);
    EXPECT_EQ(0x8877u, d->subSystemDeviceId);
}

TEST(PciScanTest, FailedReadLeavesItsOwnFieldsZero) {
    FakePciKernel kernel;
    FakePciFunction f = MakeFunction(0, 0, 0, 0x14501022, 0x0C0330A2, 0x88771043, false);
    // Only the dword at offset 0x08 fails, so the class, sub-class, interface and revision it
    // carries stay 0. The device id and subsystem vendor are still filled from their own reads.
    f.failingOffsets = {0x08};
    kernel.Add(f);
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    PCIDevices* d = list.GetDevice(0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0x1450u, d->deviceId);
    EXPECT_EQ(0u, d->classCode);
    EXPECT_EQ(0u, d->subClassCode);
    EXPECT_EQ(0u, d->progInterface);
    EXPECT_EQ(0u, d->revisionId);
    EXPECT_EQ(0x1043u, d->subSystemVendorId);
}

TEST(PciScanTest, FailedHeaderReadProbesNoFurtherFunctions) {
    FakePciKernel kernel;
    // The function is built multi-function, but when the read at 0x0C fails the scanner cannot see
    // that, so function 1 is never probed.
    FakePciFunction f = MakeFunction(0, 0, 0, 0x14401022, kHostBridgeClass, 0x00801022, true);
    f.failingOffsets = {0x0C};  // the subsystem dword before it has bit 23 set
    kernel.Add(f);
    kernel.Add(MakeFunction(0, 0, 1, 0x14411022, kHostBridgeClass, 0, false));
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    EXPECT_EQ((Strings{"00:00.0"}), Addresses(list));
}

// A list built without describing and a Scan(false) read no register image even though a
// description file exists. Names stay null, className is "Unknown" and registerSize is 0.
TEST(PciScanTest, BareScanReadsNoImageAndGivesNoNames) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    TempDescriptionFile file("1022=AMD\n1022:1450=Root Complex\n");
    PciDeviceList list(32, false, &kernel, file.Path());
    list.Scan(false);
    PCIDevices* d = list.GetDevice(0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, kernel.registerImageReads);
    EXPECT_EQ(nullptr, d->vendorName);
    EXPECT_EQ(nullptr, d->deviceName);
    EXPECT_STREQ("Unknown", d->className);
    EXPECT_EQ(0, d->registerSize);
}

TEST(PciScanTest, DescribingScanReadsTheImageAndNamesEachFunction) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0x14501022, false));
    FakePciFunction usb = MakeFunction(0, 8, 0, 0x149C1022, 0x0C033000, 0x87C01043, false);
    // A dword at 0x100 marks an extended capability, giving this function a 4096-byte register
    // size against 256 for the other. registers[0] is 0x22, the low byte of the id dword
    // 0x14501022, so the image holds the bytes of each dword lowest first.
    usb.config[0x100] = 0x00010001;  // an extended capability: 4096-byte space
    kernel.Add(usb);
    TempDescriptionFile file("1022=AMD\n1022:1450=Root Complex\n1022:149c=USB 3.0\n1043=ASUSTeK\n");
    PciDeviceList list(32, true, &kernel, file.Path());
    list.Scan(true);
    ASSERT_EQ(2, list.Devices().GetCount());
    EXPECT_EQ(2, kernel.registerImageReads);

    PCIDevices* root = list.GetDevice(0);
    EXPECT_STREQ("AMD", root->vendorName);
    EXPECT_STREQ("Root Complex", root->deviceName);
    EXPECT_STREQ("AMD", root->subSystemVendorName);
    EXPECT_STREQ("Host to PCI bridge", root->className);
    EXPECT_EQ(256, root->registerSize);
    EXPECT_EQ(0x22, root->registers[0]);

    PCIDevices* usbRecord = list.GetDevice(1);
    EXPECT_STREQ("USB 3.0", usbRecord->deviceName);
    EXPECT_STREQ("ASUSTeK", usbRecord->subSystemVendorName);
    EXPECT_STREQ("USB (xHCI) controller", usbRecord->className);
    EXPECT_EQ(4096, usbRecord->registerSize);
}

// The file is read for the vendors being named; a record of another vendor named after the
// scan gets the names the whole file gives it (the second vendor line of an ID included).
TEST(PciScanTest, RecordsNamedAfterADescribingScanGetTheWholeFilesNames) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    TempDescriptionFile file(
        "1022=AMD\n1022:1450=Root Complex\n8086=Intel\n8086:1237=PMC\n1043=ASUSTeK\n"
        "8086=Intel again\n8086:7000=PIIX3\n");
    PciDeviceList list(32, true, &kernel, file.Path());
    list.Scan(true);
    ASSERT_EQ(1, list.Devices().GetCount());
    EXPECT_STREQ("Root Complex", list.GetDevice(0)->deviceName);

    DescribedRecord piix(0x8086, 0x7000, 0x1043, 0x0001);
    list.Describe(&piix);
    EXPECT_EQ("Intel again", piix.Vendor());
    EXPECT_EQ("PIIX3", piix.Device());
    EXPECT_EQ("ASUSTeK", piix.SubVendor());
}

// Scan never clears earlier results, so a second scan of the same function adds a second record.
TEST(PciScanTest, EachScanAppendsAnotherSet) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    PciDeviceList list(32, false, &kernel, "");
    list.Scan(false);
    list.Scan(false);
    EXPECT_EQ((Strings{"00:00.0", "00:00.0"}), Addresses(list));
}

// Before any scan, index 0 is already outside the list; after one record, indexes 1 and -1 still
// are.
TEST(PciScanTest, GetDeviceRejectsIndexesOutsideTheList) {
    FakePciKernel kernel;
    kernel.Add(MakeFunction(0, 0, 0, 0x14501022, kHostBridgeClass, 0, false));
    PciDeviceList list(32, false, &kernel, "");
    EXPECT_EQ(nullptr, list.GetDevice(0));
    list.Scan(false);
    EXPECT_NE(nullptr, list.GetDevice(0));
    EXPECT_EQ(nullptr, list.GetDevice(1));
    EXPECT_EQ(nullptr, list.GetDevice(-1));
}

}  // namespace
