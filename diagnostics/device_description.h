// Descriptions read from "pcidevs.txt": a device (or one revision or subsystem of it) and a
// vendor with its devices in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/dynamic_list.h"

struct DeviceDescriptionRecord {
    uint32_t id = 0;
    uint32_t revision = 0;   // 0 = any revision
    uint32_t subsystem = 0;  // subsystem device ID << 16 | subsystem vendor ID; 0 = any
    char* text = nullptr;    // owned copy
};

class CDeviceDescription {
public:
    CDeviceDescription(uint32_t id, uint32_t revision, uint32_t subsystem, std::string_view text);
    virtual ~CDeviceDescription();

    virtual DeviceDescriptionRecord* GetRecord();

    CDeviceDescription(const CDeviceDescription&) = delete;
    CDeviceDescription& operator=(const CDeviceDescription&) = delete;

private:
    DeviceDescriptionRecord record_;
};

// id = vendor ID, text = vendor name; revision and subsystem stay 0.
class CVendorDescription : public CDeviceDescription {
public:
    CVendorDescription(uint32_t id, std::string_view text);

    // The vendor's devices in file order; the list owns them.
    CDynamicList<CDeviceDescription>& Devices() { return devices_; }

private:
    CDynamicList<CDeviceDescription> devices_;
};
