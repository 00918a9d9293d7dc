// One PCI function: identification, configuration image and description texts.
#pragma once

#include <cstdint>

struct PCIDevices {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t vendorId = 0;            // configuration dword 0x00, bits 15..0
    uint32_t deviceId = 0;            //   bits 31..16
    uint32_t revisionId = 0;          // configuration dword 0x08, bits 7..0
    uint32_t classCode = 0;           //   bits 31..24
    uint32_t subClassCode = 0;        //   bits 23..16
    uint32_t progInterface = 0;       //   bits 15..8
    uint32_t subSystemDeviceId = 0;   // configuration dword 0x2C, bits 31..16
    uint32_t subSystemVendorId = 0;   //   bits 15..0
    uint8_t registers[4096] = {};     // configuration space image
    char* vendorName = nullptr;       // owned copies of description texts, or null
    char* subSystemVendorName = nullptr;
    char* deviceName = nullptr;
    const char* className = "Unknown";  // fixed text, never freed
    uint16_t registerSize = 0;        // 256 or 4096
};
