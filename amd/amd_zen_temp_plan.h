// Which Zen temperatures a processor has: the Tdie offset of the parts whose Tctl runs above
// the die temperature, and where its CCD temperature registers are.
#pragma once

#include "model/cpu_identification.h"

#include <cstdint>

// Thousandths of a degree between Tctl and Tdie; 0 for parts without offset.
int64_t ZenTctlOffset(const CpuIdentification& cpuId);

struct CcdSensorPlan {
    uint32_t registerBase = 0;  // offset of CCD 0's register in the thermal block
    uint32_t slots = 0;         // CCD registers to try; 0: none
};

CcdSensorPlan LookupCcdSensorPlan(uint16_t family, uint8_t model);
