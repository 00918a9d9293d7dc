/*
 * Copies the diagnostics PCI device list into plain identity records, one per listed function in
 * list order; a null kernel gives an empty vector.
 */
#include "engine/pci_enumeration.h"

#include "diagnostics/pci_device_list.h"

std::vector<PciFunctionIdentity> EnumeratePciFunctions(IKernelMode* kernel, uint32_t scanLimit) {
    std::vector<PciFunctionIdentity> found;
    if (kernel == nullptr) {
        return found;
    }
    PciDeviceList list(scanLimit, false, kernel, std::string());
    list.Scan(false);
    CDynamicList<PCIDevices>& devices = list.Devices();
    for (devices.MoveFirst(); devices.IsValid(); devices.MoveNext()) {
        const PCIDevices* d = devices.Current();
        found.push_back({d->bus, d->device, d->function, d->vendorId, d->deviceId, d->revisionId, d->classCode});
    }
    return found;
}
