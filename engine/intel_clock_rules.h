// The clock rules of the Intel engine: how one logical thread's registers give its
// multipliers, its bus clock, its rated frequency, its time-stamp and crystal clocks, its
// current multiplier and the link fields of its clock record. Pure functions of the readings,
// so that every processor generation can be checked from a table.
#pragma once

#include "engine/clock_info.h"

#include <cstdint>

namespace ardentis::intel {

// What the clock rules read of one thread: register halves (lo = eax, hi = edx) and the
// flags the full pass derived.
struct ClockReadings {
    uint32_t familyModel = 0;
    uint32_t signatureRaw = 0;
    uint32_t platformIdLo = 0;        // MSR 0x17
    uint32_t powerOnConfigLo = 0;     // MSR 0x2A
    uint32_t busFrequencyIdLo = 0;    // MSR 0x2C
    uint32_t fsbFrequencyLo = 0;      // MSR 0xCD
    uint32_t platformInfoLo = 0;      // MSR 0xCE
    uint32_t platformInfoHi = 0;
    uint32_t perfStatusLo = 0;        // MSR 0x198
    uint32_t perfStatusHi = 0;
    uint32_t turboRatioLimitLo = 0;   // MSR 0x1AD
    uint32_t cpuid15Eax = 0;          // TSC / crystal ratio denominator
    uint32_t cpuid15Ebx = 0;          // numerator
    uint32_t cpuid15Ecx = 0;          // crystal Hz
    uint32_t cpuid16Eax = 0;          // base MHz
    uint32_t cpuid16Ecx = 0;          // bus MHz
    uint32_t platformId = 0;          // MSR 0x17 bits 52:50
    bool eist = false;
    bool mobile = false;
    bool turboConsistent = false;
};

struct Multipliers {
    float maxMultiplier = 0.0f;
    float minMultiplier = 0.0f;
    float defaultMultiplier = 0.0f;
    float turboMultiplier = 0.0f;
};

// Multipliers of the full pass.
Multipliers MultipliersOf(const ClockReadings& r);

// Current multiplier from the last pass; 0 where the processor gives none.
float CurrentMultiplierOf(const ClockReadings& r);
// Current multiplier of a NetBurst processor.
float NetBurstCurrentMultiplier(const ClockReadings& r);
// Current multiplier of a P6 processor from its power-on configuration; 0 for an unknown key.
float P6CurrentMultiplier(const ClockReadings& r);

// Bus clock of the full pass in MHz; previousMhz stays when no rule gives one. brand is the
// processor's brand text (may be null).
float BusClockOf(const ClockReadings& r, const char* brand, float defaultMultiplier, float previousMhz);
// Frequency written in a brand text ("... @ 3.00GHz") in MHz; 0 when there is none.
float BrandFrequencyMhz(const char* brand);
// A bus clock computed from the brand frequency, snapped to the nearest standard bus clock.
float SnapBusClockMhz(float mhz);

// Rated (base) frequency in MHz.
float RatedFrequencyOf(const ClockReadings& r, float defaultMultiplier, float busClockMhz);

struct TscClocks {
    float tscRatio = 0.0f;      // time-stamp counter : crystal clock
    float crystalClock = 0.0f;  // MHz
};
// Time-stamp counter ratio and crystal clock; both 0 without CPUID leaf 0x15.
TscClocks TscClocksOf(const ClockReadings& r);

// Fills the link fields of info from its bus clock and the thread's uncore ratio.
void AdjustLinkFields(uint32_t familyModel, uint32_t uncoreRatio, ClockInfo* info);

}  // namespace ardentis::intel
