// IntelThreadState: what the full pass derives from one logical thread's readings.
#pragma once

#include "engine/clock_info.h"

#include <cstdint>

// One byte per flag (1 present, 0 absent).
struct IntelFeatureBits {
    // multi-threading, VMX, execute-disable, SMX, EIST, miscEnable bit 25
    uint8_t basic[6] = {};
    // MMX, -, SSE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2, -, -, Intel 64, AES, RDRAND, -, -, -
    uint8_t extended[16] = {};
};

struct IntelThreadState {
    uint32_t l2CacheKb = 0;
    uint32_t l3CacheKb = 0;
    uint16_t hostBridgeDevice = 0;
    uint8_t hostBridgeRevision = 0;
    uint32_t throttleOffset = 0;  // degrees below TjMax where throttling starts
    uint32_t platformId = 0;
    uint32_t physicalAddressBits = 0;
    int tjMax = 0;              // degrees Celsius
    int temperatureOffset = 0;  // degrees added to every temperature
    uint32_t tdp = 0;           // watts
    uint32_t tdc = 0;           // amperes
    uint32_t uncoreRatio = 0;
    float ratedFrequency = 0.0f;  // MHz
    float tscRatio = 0.0f;        // time-stamp counter : crystal clock
    float crystalClock = 0.0f;    // MHz
    ClockInfo clockBlock;
    ClockInfo tscClock;
    float defaultVoltage = 0.0f;  // volts
    bool ratioUnlocked = false;
    bool extremeEdition = false;
    bool hyperThreading = false;
    bool mobile = false;
    bool turboConsistent = false;
    bool isServer = false;
    bool vidValid = false;
    bool invariantTsc = false;
    bool eist = false;
    IntelFeatureBits featureBits;
};
