/*
 * Checks ardentis::PciClassName against a table of class, sub-class and programming-interface
 * triples and the name each must map to, with one parameterised test per triple. Some rows are
 * combinations the lookup does not list, and these must come back as "Unknown". Others are classes
 * whose name holds whatever the interface is.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/pci_class_names.h"

namespace {

struct ClassCase {
    uint32_t classCode;
    uint32_t subClass;
    uint32_t progInterface;
    const char* name;
};

// Some sub-classes name each interface separately and fall back to "Unknown" for one not listed,
// such as SCSI with 0x05 or SATA with 0x07. Class 0x03 sub-class 0x00 gives VGA at interface 0x00
// and a plain display controller at 0x02.
const ClassCase kCases[] = {
    {0x00, 0x01, 0x00, "VGA device"},
    {0x00, 0x01, 0x01, "Unknown"},                    // class 0 names only one combination
    {0x00, 0x00, 0x00, "Unknown"},
    {0x01, 0x00, 0x12, "SCSI controller"},
    {0x01, 0x00, 0x21, "SCSI storage device (NVME)"},
    {0x01, 0x00, 0x05, "Unknown"},                    // SCSI sub-class with an unlisted interface
    {0x01, 0x05, 0x30, "ATA controller with ADMA interface"},
    {0x01, 0x05, 0x00, "ATA controller"},
    {0x01, 0x06, 0x01, "SATA controller - AHCI"},
    {0x01, 0x06, 0x07, "Unknown"},
    {0x01, 0x08, 0x02, "NVM Express (NVMe) I/O controller"},
    {0x01, 0x80, 0x00, "Mass Storage Controller"},
    {0x02, 0x00, 0x00, "Ethernet controller"},
    {0x02, 0x80, 0x00, "Network controller"},
    {0x03, 0x00, 0x00, "VGA display controller"},
    {0x03, 0x00, 0x02, "Display controller"},
    {0x03, 0x80, 0x00, "Display controller"},
    {0x04, 0x03, 0x00, "HD Audio device"},
    {0x06, 0x00, 0x00, "Host to PCI bridge"},
    {0x06, 0x0B, 0x01, "ASI-SIG Portal Interface"},
    {0x06, 0x0B, 0x09, "PCI to AS bridge"},
    {0x06, 0x80, 0x00, "Unknown bridge type"},
    {0x07, 0x01, 0xEF, "IEEE 1284 target device"},
    {0x07, 0x00, 0x00, "Generic XT compatible serial controller"},
    {0x08, 0x00, 0x20, "I/O APIC Interrupt Controller"},
    {0x08, 0x02, 0x03, "High Performance Event timer"},
    {0x08, 0x80, 0x00, "Generic system peripheral"},
    {0x0C, 0x03, 0x30, "USB (xHCI) controller"},
    {0x0C, 0x03, 0x10, "USB controller"},
    {0x0C, 0x04, 0x00, "Fibre channelr controller"},
    {0x0C, 0x05, 0x00, "SMBus controller"},
    {0x0D, 0x01, 0x10, "UWB Radio controller"},
    {0x0E, 0x00, 0x01, "Intelligent IO controller adhering to the I2O Architecture spec"},
    {0x11, 0x80, 0x00, "Data Acquisition and Signal Processing Controller"},
    {0x12, 0x00, 0x00, "Processing Accelerator"},
    {0x13, 0x42, 0x42, "Non-Essential Instrumentation Function"},
    {0x14, 0x00, 0x00, "Unknown"},
    {0xFF, 0x00, 0x00, "Unknown"},
};

class PciClassNameTest : public testing::TestWithParam<ClassCase> {};

TEST_P(PciClassNameTest, NamesTheCombination) {
    const ClassCase& c = GetParam();
    // EXPECT_STREQ compares characters, so the lookup may return any pointer, as long as it holds
    // the expected text.
    EXPECT_STREQ(c.name, ardentis::PciClassName(c.classCode, c.subClass, c.progInterface));
}

INSTANTIATE_TEST_SUITE_P(Classes, PciClassNameTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClassCase>& info) {
                             // A name such as Class01_06_01 has 13 characters and fits in the
                             // buffer. No triple appears twice in the table, so every generated
                             // name is distinct, as gtest requires.
                             char name[32];
                             std::snprintf(name, sizeof(name), "Class%02X_%02X_%02X", info.param.classCode,
                                           info.param.subClass, info.param.progInterface);
                             return std::string(name);
                         });

}  // namespace
