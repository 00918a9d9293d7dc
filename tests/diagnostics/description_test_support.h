// Test helpers: description files in the test's temporary directory and PCI records that free
// the names a description gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "diagnostics/description_text.h"
#include "diagnostics/pci_device.h"

// Writes content to a fresh file in the temporary directory and returns its path.
inline std::string WriteDescriptionFile(const std::string& content) {
    static int serial = 0;
    std::string path = testing::TempDir() + "pcidevs-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++serial) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file != nullptr) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    return path;
}

struct DescribedRecord : PCIDevices {
    DescribedRecord(uint32_t vendor, uint32_t device, uint32_t subVendor = 0, uint32_t subDevice = 0,
                    uint32_t revision = 0) {
        vendorId = vendor;
        deviceId = device;
        subSystemVendorId = subVendor;
        subSystemDeviceId = subDevice;
        revisionId = revision;
    }
    ~DescribedRecord() {
        ardentis::FreeText(vendorName);
        ardentis::FreeText(deviceName);
        ardentis::FreeText(subSystemVendorName);
    }
    DescribedRecord(const DescribedRecord&) = delete;
    DescribedRecord& operator=(const DescribedRecord&) = delete;

    std::string Vendor() const { return vendorName != nullptr ? vendorName : "(none)"; }
    std::string Device() const { return deviceName != nullptr ? deviceName : "(none)"; }
    std::string SubVendor() const { return subSystemVendorName != nullptr ? subSystemVendorName : "(none)"; }
};
