/*
 * Checks two things: the description file path is resolved next to the running executable, and the
 * pcidevs.txt file the build generates names real devices when read through a PciDeviceList backed
 * by the fake kernel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "description_test_support.h"
#include "diagnostics/description_path.h"
#include "diagnostics/pci_device_list.h"
#include "fake_pci_kernel.h"

namespace {

TEST(DescriptionPathTest, IsTheFileBesideTheRunningExecutable) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ((exe.parent_path() / "pcidevs.txt").string(), ardentis::DescriptionFilePath());
}

// The build writes pcidevs.txt from the system's PCI ID database beside the program.
TEST(BuildDescriptionFileTest, NamesWellKnownDevices) {
    ASSERT_TRUE(std::filesystem::exists(BUILD_PCIDEVS)) << BUILD_PCIDEVS;
    FakePciKernel kernel;
    // The list reads BUILD_PCIDEVS, the path the build passes in, so this checks the generated
    // file itself and not a copy beside the test binary.
    PciDeviceList list(8192, true, &kernel, BUILD_PCIDEVS);

    DescribedRecord intel(0x8086, 0x1237, 0x1AF4, 0x1100);  // the host bridge of QEMU's i440FX machine
    list.Describe(&intel);
    EXPECT_EQ("Intel Corporation", intel.Vendor());
    EXPECT_NE("(none)", intel.Device());

    DescribedRecord amd(0x1022, 0x1450);
    list.Describe(&amd);
    EXPECT_NE(std::string::npos, amd.Vendor().find("AMD"));
    EXPECT_NE(std::string::npos, amd.Device().find("Root Complex"));
}

}  // namespace
