// What cores, core groups and packages answer about their load and clocks.
#pragma once

#include <cstdint>

class IUtilization {
public:
    virtual ~IUtilization() = default;
    // Load in thousandths of a percent (100000 = 100 %).
    virtual int64_t GetUtilization() = 0;
};

class IFrequency {
public:
    virtual ~IFrequency() = default;
    // Thousandths of MHz, MHz and multiplier: core clock, effective clock, core multiplier.
    virtual int64_t GetFrequency() = 0;
    virtual int64_t GetEffectiveFrequency() = 0;
    virtual int64_t GetRatio() = 0;
};
