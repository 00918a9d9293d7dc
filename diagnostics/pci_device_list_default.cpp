/*
 * Builds a PCI device list with the process's kernel interface and, only when names are wanted,
 * the standard description file.
 */
#include "diagnostics/description_path.h"
#include "diagnostics/pci_device_list.h"
#include "platform/kernel_access.h"

PciDeviceList::PciDeviceList(uint32_t scanLimit, bool loadDescriptions)
    : PciDeviceList(scanLimit, loadDescriptions, ardentis::ProcessKernelMode(),
                    loadDescriptions ? ardentis::DescriptionFilePath() : std::string()) {}
