// ViaThreadState: what the full pass derives from one logical thread's readings.
#pragma once

#include "engine/clock_info.h"

#include <cstdint>

// One byte per flag (1 present, 0 absent): multi-threading, VMX, execute-disable, SMX,
// Enhanced SpeedStep, and a sixth flag VIA processors never set.
struct ViaFeatureBits {
    uint8_t basic[6] = {};
};

struct ViaThreadState {
    uint32_t l2CacheKb = 0;
    uint32_t l3CacheKb = 0;
    uint8_t platformFlags = 0;  // C7: the package (0 mobile, 1 desktop, 2 Eden, 3 C7-D)
    int temperatureOffset = 0;  // degrees added to every temperature
    float frequency = 0.0f;     // MHz: default multiplier x bus clock
    float defaultVoltage = 0.0f;  // volts
    ClockInfo clockBlock;       // multipliers, bus clock and frequency of the full pass
    bool mobile = false;
    ViaFeatureBits featureBits;
};
