// The bare PCI enumeration the Intel engine uses to find its host bridge and uncore devices:
// the identity of every PCI function, in scan order, without configuration images or names.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class IKernelMode;

struct PciFunctionIdentity {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t revisionId = 0;
    uint32_t classCode = 0;
};

using PciEnumerator = std::function<std::vector<PciFunctionIdentity>(IKernelMode* kernel, uint32_t scanLimit)>;

// Enumerates scanLimit / 32 buses through the PCI device list of the diagnostics.
std::vector<PciFunctionIdentity> EnumeratePciFunctions(IKernelMode* kernel, uint32_t scanLimit);
