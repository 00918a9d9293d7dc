// ClockInfo: one logical processor's clock as the engine reports it.
#pragma once

#include <cstdint>

struct ClockInfo {
    float frequency = 0.0f;          // MHz, multiplier x bus clock
    float defaultMultiplier = 0.0f;  // highest non-turbo multiplier
    float multiplier = 0.0f;         // current multiplier
    float maxMultiplier = 0.0f;      // maximum multiplier register value
    float turboMultiplier = 0.0f;    // single-core turbo multiplier, 0 when there is none
    float minMultiplier = 0.0f;
    float busClock = 0.0f;           // MHz
    float linkClock = 0.0f;          // MHz, linkFactor x busClock
    uint32_t linkFactor = 0;
    uint8_t linkType = 0;  // 0 front-side bus, 2 QPI, 3 DMI, 4 on-chip QPI
};
