// "PCI Register dump": every PCI function with its names, identification and a hex grid of its
// configuration space. The first 256 bytes are always shown; beyond them each run of all-zero
// 16-byte rows is shown as one "..." line.
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "diagnostics/pci_device.h"
#include "diagnostics/pci_device_list.h"

#include <algorithm>
#include <cstring>

namespace ardentis {

namespace {

constexpr uint32_t kDwordsPerRow = 4;
constexpr uint32_t kAlwaysShownDwords = 64;  // the standard 256-byte header and capabilities

// Writes "label text" when the record has the text; true when it did.
bool WriteName(DumpBuffer& out, const char* format, const char* text) {
    if (text == nullptr || *text == '\0') return false;
    out.PrintAndWrite(format, text);
    return true;
}

void WriteNames(DumpBuffer& out, const PCIDevices& device) {
    out.Clear();
    bool named = WriteName(out, "Vendor:\t\t\t%s\n", device.vendorName);
    named |= WriteName(out, "Device:\t\t\t%s\n", device.className);
    named |= WriteName(out, "Description:\t\t%s\n", device.deviceName);
    named |= WriteName(out, "SubSytem Vendor:\t%s\n", device.subSystemVendorName);
    if (named) out.PrintAndWrite("\n");
}

void WriteIdentification(DumpBuffer& out, const PCIDevices& device) {
    out.PrintAndWrite("Bus #: 0x%02X, Device #: 0x%02X, Function #: 0x%02X\t\t\n", device.bus, device.device,
                      device.function);
    out.PrintAndWrite("Vendor ID:\t\t0x%04X\n", device.vendorId);
    out.PrintAndWrite("Device ID:\t\t0x%04X\n", device.deviceId);
    out.PrintAndWrite("Class Code ID:\t\t0x%04X\n", device.classCode);
    out.PrintAndWrite("Sub Class Code ID:\t0x%04X\n", device.subClassCode);
    out.PrintAndWrite("Revision ID:\t\t0x%04X\n", device.revisionId);
    out.PrintAndWrite("Sub System Device ID:\t0x%04X\n", device.subSystemDeviceId);
    out.PrintAndWrite("Sub System Vendor ID:\t0x%04X", device.subSystemVendorId);
}

uint32_t DwordAt(const PCIDevices& device, uint32_t index) {
    uint32_t value = 0;
    std::memcpy(&value, device.registers + index * sizeof value, sizeof value);
    return value;
}

// The image holds whole rows (its size is a multiple of 16), so a row never reaches past it.
bool RowIsZero(const PCIDevices& device, uint32_t first) {
    for (uint32_t i = first; i < first + kDwordsPerRow; ++i) {
        if (DwordAt(device, i) != 0) return false;
    }
    return true;
}

void WriteGrid(DumpBuffer& out, const PCIDevices& device) {
    out.PrintAndWrite("\n\n\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
    // The size comes with the record; the grid never reads past the image it holds.
    const uint32_t size = std::min<uint32_t>(device.registerSize, sizeof device.registers);
    const uint32_t dwords = size / sizeof(uint32_t);
    bool collapsed = false;
    for (uint32_t i = 0; i < dwords; ++i) {
        if (i % kDwordsPerRow == 0) {
            if (i < kAlwaysShownDwords || !RowIsZero(device, i)) {
                collapsed = false;
                out.PrintAndWrite("\n%X0\t", i / kDwordsPerRow);
            } else if (!collapsed) {
                collapsed = true;
                out.PrintAndWrite("\n...");
            }
        }
        if (!collapsed) {
            const uint8_t* bytes = device.registers + i * sizeof(uint32_t);
            out.PrintAndWrite("%02X  %02X  %02X  %02X  ", bytes[0], bytes[1], bytes[2], bytes[3]);
        }
    }
    out.PrintAndWrite("\n\n");
}

}  // namespace

void WritePciDevice(DumpBuffer& out, const PCIDevices& device) {
    WriteNames(out, device);
    WriteIdentification(out, device);
    WriteGrid(out, device);
}

bool WritePciSection(DumpBuffer& out, PciDeviceList& devices) {
    out.PrintAndWrite("\nPCI Register dump:\n%s\n\n", kDumpDashes);
    if (!devices.Scan(true)) {
        out.PrintAndWrite("Not read: the locks of the PCI configuration space could not be taken.\n\n");
        return false;
    }
    CDynamicList<PCIDevices>& list = devices.Devices();
    for (list.MoveFirst(); list.IsValid(); list.MoveNext()) {
        WritePciDevice(out, *list.Current());
    }
    return true;
}

}  // namespace ardentis
