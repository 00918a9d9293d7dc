// The PCI functions of the machine, enumerated through the kernel driver and, on request, named
// from the description file "pcidevs.txt" beside the program and from their class code.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "diagnostics/device_description.h"
#include "diagnostics/pci_device.h"
#include "engine/dynamic_list.h"

class CPUIDMutex;
class IKernelMode;

class PciDeviceList {
public:
    // The driver client and the description file beside the running executable. Buses scanned:
    // scanLimit / 32. With loadDescriptions the functions are named from the description file,
    // whose entries are read when first needed and only for the vendors that are named (a
    // function's vendor and subsystem vendor), each vendor once: the whole file takes
    // megabytes in memory, the vendors of one machine a small part of that.
    PciDeviceList(uint32_t scanLimit, bool loadDescriptions);
    // The same with another kernel interface and description file.
    PciDeviceList(uint32_t scanLimit, bool loadDescriptions, IKernelMode* kernel,
                  const std::string& descriptionPath);
    ~PciDeviceList();

    // Appends a record per function found; with describe also reads each function's
    // configuration space and, once the locks are released, names it. Does nothing when the
    // locks cannot be taken; false then.
    bool Scan(bool describe);

    // The index-th record in scan order; null when index is negative or not below the count.
    PCIDevices* GetDevice(int index);
    // Every record in scan order.
    CDynamicList<PCIDevices>& Devices() { return devices; }

    // Names record's vendor, device, subsystem vendor and class.
    void Describe(PCIDevices* record);
    // When vendor lists the record's device: its device and vendor names are set and true.
    bool MatchDevice(CVendorDescription* vendor, PCIDevices* record);

    PciDeviceList(const PciDeviceList&) = delete;
    PciDeviceList& operator=(const PciDeviceList&) = delete;

private:
    // Enumerates under the locks; false when they cannot be taken.
    bool Enumerate(bool readImages);
    // Reads the entries of the vendors among vendorIds that have not been read yet.
    void ReadDescriptionsOf(std::set<uint32_t> vendorIds);
    void DescribeFrom(int first);
    void ScanFunction(uint32_t bus, uint32_t device, uint32_t function, bool readImage, uint32_t* header);
    void DescribeSubsystemVendor(PCIDevices* record);

    CDynamicList<CVendorDescription> vendors;        // owning; the vendors of one ID in file order
    CDynamicList<CVendorDescription> recentVendors;  // not owning: vendors that matched, searched first
    CDynamicList<PCIDevices> devices;                // owning, scan order
    IKernelMode* kernel;
    const char* unknownText = "Unknown";
    uint32_t scanLimit;
    CPUIDMutex* lock = nullptr;  // owned "CPUIDSDK"
    bool describeFromFile;
    std::string descriptionPath;
    std::set<uint32_t> vendorIdsRead;  // the vendors whose entries were looked for in the file
};
