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

// The record of a node from the read of its F0x84 and its root complex.
inline AmdNodeRecord AmdNodeFromProbe(const PciConfigRequest& probe, const PciConfigRequest& rootComplex) {
    AmdNodeRecord record;
    record.rootComplex = rootComplex;
    record.function1 = probe;
    record.function1.function = 1;
    record.function3 = probe;
    record.function3.function = 3;
    record.function4 = probe;
    record.function4.function = 4;
    record.function5 = probe;
    record.function5.function = 5;
    return record;
}

// Node n of bus 0 (device 0x18 + n) whose root complex sits on rootBus.
inline AmdNodeRecord AmdNode(uint32_t rootBus, uint32_t node = 0, uint32_t rootId = 0x14801022) {
    return AmdNodeFromProbe({0, 0x18 + node, 0, 0x84, rootBus, true}, {rootBus, 0, 0, 0, rootId, true});
}
