// The identification record CPUID would give an AMD processor of this signature.
#pragma once

#include "model/cpu_identification.h"

#include <cstdint>

inline CpuIdentification AmdIdentification(uint32_t signature, const char* brand = "") {
    CpuIdentification id;
    id.vendor = "AuthenticAMD";
    id.brand = brand;
    id.signature = signature;
    id.family = static_cast<uint16_t>(((signature >> 8) & 0xF) + ((signature >> 20) & 0xFF));
    id.model = static_cast<uint8_t>(((signature >> 12) & 0xF0) | ((signature >> 4) & 0xF));
    id.stepping = signature & 0xF;
    return id;
}
