// Test helpers: description files in the test's temporary directory and PCI records that free
// the names a description gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "diagnostics/description_text.h"
#include "diagnostics/pci_device.h"

// A description file with the given content in the temporary directory, removed with this object.
class TempDescriptionFile {
public:
    explicit TempDescriptionFile(const std::string& content) {
        // A counter shared across the process, combined with the PID, keeps paths distinct between
        // objects in one run and between test processes that share the temporary directory.
        static int serial = 0;
        path_ = testing::TempDir() + "pcidevs-" + std::to_string(::getpid()) + "-" +
                std::to_string(++serial) + ".txt";
        std::FILE* file = std::fopen(path_.c_str(), "w");
        // If the file cannot be created, the object still exists and Path names a file that is not
        // there.
        if (file != nullptr) {
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
    }
    ~TempDescriptionFile() { std::remove(path_.c_str()); }
    TempDescriptionFile(const TempDescriptionFile&) = delete;
    TempDescriptionFile& operator=(const TempDescriptionFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Sets only the identity fields the lookup reads. The destructor frees the three name strings with
// FreeText, so copying is deleted to keep them from being freed twice.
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

    // A name the lookup left null reads as "(none)", so tests can compare it as a string.
    std::string Vendor() const { return vendorName != nullptr ? vendorName : "(none)"; }
    std::string Device() const { return deviceName != nullptr ? deviceName : "(none)"; }
    std::string SubVendor() const { return subSystemVendorName != nullptr ? subSystemVendorName : "(none)"; }
};
