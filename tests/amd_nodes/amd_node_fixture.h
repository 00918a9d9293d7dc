// Identifications and node records for the SMU node tests.
#pragma once

#include "amd/amd_node_record.h"
#include "model/cpu_identification.h"

#include <cstdint>

inline CpuIdentification AmdIdentification(uint32_t signature, int64_t packageType) {
    CpuIdentification id;
    id.vendor = "AuthenticAMD";
    id.signature = signature;
    id.family = static_cast<uint16_t>((signature >> 8 & 0xF) + (signature >> 20 & 0xFF));
    id.model = static_cast<uint8_t>((signature >> 16 & 0xF) << 4 | (signature >> 4 & 0xF));
    id.stepping = static_cast<uint8_t>(signature & 0xF);
    id.maxExtendedLeaf = 0x80000028;
    id.packageType = packageType;
    return id;
}

// Node n of bus 0 (device 0x18 + n) whose root complex sits on rootBus.
inline AmdNodeRecord AmdNode(uint32_t rootBus, uint32_t node = 0, uint32_t rootId = 0x14801022) {
    return AmdNodeFromProbe({0, 0x18 + node, 0, 0x84, rootBus, true}, {rootBus, 0, 0, 0, rootId, true});
}
