// One PCI function in the report: names, identification and the hex grid of its
// configuration space.
#include "diagnostics/dump_sections.h"
#include "diagnostics/pci_device.h"
#include "tests/dump/dump_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A trailing newline adds no empty last element, but blank lines inside the text stay as empty
    // strings.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A host bridge 8086:3E30 with a recognisable image: byte n of every row holds n, except where
// a case writes something else.
std::unique_ptr<PCIDevices> HostBridge(uint16_t size) {
    auto device = std::make_unique<PCIDevices>();
    device->bus = 0;
    // A non-zero device and function make the bus line show their formatting ("0x1F", "0x03").
    device->device = 0x1F;
    device->function = 3;
    device->vendorId = 0x8086;
    device->deviceId = 0x3E30;
    device->classCode = 0x06;
    device->subClassCode = 0x00;
    device->revisionId = 0x0A;
    device->subSystemDeviceId = 0x7C71;
    device->subSystemVendorId = 0x1462;
    // Only the first 256 bytes are filled below; the GridRows cases expect every byte past 0xFF to
    // read zero until a case sets it.
    device->registerSize = size;
    // Row n then shows the bytes n0 to nF, e.g. row "10" reads 10 11 … 1F, so any misplaced byte
    // stands out.
    for (int i = 0; i < 256; ++i) device->registers[i] = static_cast<uint8_t>(i);
    return device;
}

std::string Dump(const PCIDevices& device) {
    DumpCapture capture;
    ardentis::WritePciDevice(capture.out, device);
    return capture.Text();
}

// The grid's row lines: offsets ("F0") and collapsed runs ("...").
std::vector<std::string> GridRows(const std::string& dump) {
    std::vector<std::string> rows;
    bool inGrid = false;
    for (const auto& line : Lines(dump)) {
        // Every non-empty line after the column header counts as a row, so the grid has to end the
        // dump; a row keeps its label before the first tab ("F0\tF0  F1…" gives "F0").
        if (line.rfind("\t 0   1", 0) == 0) {
            inGrid = true;
        } else if (inGrid && !line.empty()) {
            rows.push_back(line == "..." ? line : line.substr(0, line.find('\t')));
        }
    }
    return rows;
}

std::vector<std::string> Offsets(int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) {
        char label[8];
        // The label is the row number in hex followed by 0: row 0 gives "00", row 1 gives "10",
        // row 0xF gives "F0".
        std::snprintf(label, sizeof label, "%X0", row);
        rows.push_back(label);
    }
    return rows;
}

TEST(PciDeviceDump, NamedDeviceLayout) {
    auto device = HostBridge(256);
    char vendor[] = "Intel Corporation";
    char name[] = "8th Gen Core Processor Host Bridge/DRAM Registers";
    char subsystemVendor[] = "Micro-Star International Co., Ltd. [MSI]";
    device->vendorName = vendor;
    device->deviceName = name;
    device->subSystemVendorName = subsystemVendor;
    device->className = "Host to PCI bridge";
    const std::string dump = Dump(*device);
    // The name pointers refer to this test's local arrays; they are reset so the device no longer
    // points at them once the dump has been taken.
    device->vendorName = device->deviceName = device->subSystemVendorName = nullptr;

    const std::string head =
        "Vendor:\t\t\tIntel Corporation\n"
        "Device:\t\t\tHost to PCI bridge\n"
        "Description:\t\t8th Gen Core Processor Host Bridge/DRAM Registers\n"
        "SubSytem Vendor:\tMicro-Star International Co., Ltd. [MSI]\n"
        "\n"
        "Bus #: 0x00, Device #: 0x1F, Function #: 0x03\t\t\n"
        "Vendor ID:\t\t0x8086\n"
        "Device ID:\t\t0x3E30\n"
        "Class Code ID:\t\t0x0006\n"
        "Sub Class Code ID:\t0x0000\n"
        "Revision ID:\t\t0x000A\n"
        "Sub System Device ID:\t0x7C71\n"
        "Sub System Vendor ID:\t0x1462\n"
        "\n\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F\n"
        "00\t00  01  02  03  04  05  06  07  08  09  0A  0B  0C  0D  0E  0F  \n"
        "10\t10  11  12  13  14  15  16  17  18  19  1A  1B  1C  1D  1E  1F  \n";
    // Class, sub class and revision are printed as four hex digits, e.g. classCode 0x06 as
    // "0x0006".
    EXPECT_EQ(dump.substr(0, head.size()), head);
    const std::string tail = "F0\tF0  F1  F2  F3  F4  F5  F6  F7  F8  F9  FA  FB  FC  FD  FE  FF  \n\n";
    ASSERT_GE(dump.size(), tail.size());
    // A 256-byte space ends with the F0 row followed by one blank line.
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

TEST(PciDeviceDump, ADeviceWithoutNamesHasNoBlankLineBeforeItsBusLine) {
    auto device = HostBridge(256);
    device->className = nullptr;
    const std::string dump = Dump(*device);
    // With neither names nor a class name, the dump opens directly with the bus line.
    EXPECT_EQ(dump.rfind("Bus #: 0x00, Device #: 0x1F, Function #: 0x03\t\t\n", 0), 0u) << dump;
}

TEST(PciDeviceDump, OnlyTheClassNameStillGetsTheBlankLine) {
    auto device = HostBridge(256);
    device->className = "Unknown";
    // A class name alone still writes the "Device:" line, followed by the blank line.
    EXPECT_EQ(Dump(*device).rfind("Device:\t\t\tUnknown\n\nBus #:", 0), 0u);
}

TEST(PciDeviceDump, GridRows) {
    struct Case {
        const char* what;
        uint16_t size;
        std::vector<int> nonZeroOffsets;  // bytes beyond the first 256 set to 0xAA
        std::vector<std::string> rows;
    };
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> first16 = Offsets(0, 0xF);
    const std::vector<Case> cases = {
        {"256-byte space: 16 rows", 256, {}, first16},
        {"4096-byte space zero after 0x100: 16 rows and one collapsed line", 4096, {}, join({first16, {"..."}})},
        {"a non-zero row splits the zero runs", 4096, {0x200}, join({first16, {"...", "200", "..."}})},
        {"neighbouring non-zero rows", 4096, {0x100, 0x11F}, join({first16, {"100", "110", "..."}})},
        {"non-zero last row ends the grid", 4096, {0xFFF}, join({first16, {"...", "FF0"}})},
        {"no image", 0, {}, {}},
        {"a size beyond the image stops at its end", 0xFFFF, {0xFFF}, join({first16, {"...", "FF0"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = HostBridge(c.size);
        // One non-zero byte is enough to make its whole row show.
        for (int offset : c.nonZeroOffsets) device->registers[offset] = 0xAA;
        EXPECT_EQ(GridRows(Dump(*device)), c.rows);
    }
}

TEST(PciDeviceDump, ARowShowsItsBytesLowestFirstAndTheGridEndsWithABlankLine) {
    auto device = HostBridge(4096);
    const uint8_t bytes[] = {0x01, 0x00, 0x10, 0x00, 0xDE, 0xAD, 0xBE, 0xEF};
    // The bytes sit at 0x400 to 0x407 in stored order, and the row prints them from the lowest
    // address, so DE AD BE EF appear as written.
    std::memcpy(device->registers + 0x400, bytes, sizeof bytes);
    const std::string dump = Dump(*device);
    EXPECT_NE(dump.find("\n...\n400\t01  00  10  00  DE  AD  BE  EF  00  00  00  00  00  00  00  00  \n...\n\n"),
              std::string::npos)
        << dump;
    // The grid ends with the collapsed run of rows 410 to FF0 followed by the blank line.
    EXPECT_EQ(dump.substr(dump.size() - 6), "\n...\n\n");
}

}  // namespace
