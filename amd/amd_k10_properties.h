// The properties of K10-class processors (families 10h to 16h) that their packages add to the
// common ones: the boost multiplier and the hardware thermal control limit. Each reads the
// provider's register cache once, when the package probes it.
#pragma once

#include "amd/amd_node_record.h"
#include "model/property.h"

#include <cstdint>
#include <memory>

class CpuHardwareProvider;

// "Boost Core Multiplier": the multiplier of P-state 0 when boosted P-states exist ("x36.00").
class AmdCpuK10TurboClockRatioProperty : public ValueProperty {
public:
    AmdCpuK10TurboClockRatioProperty(const AmdNodeRecord& node, std::shared_ptr<CpuHardwareProvider> provider);

    // False without boosted P-states, without P0 in the cache, and for families other than
    // 10h, 12h, 14h, 15h and 16h.
    bool IsAvailable() override;
    std::string ToString() override;
    int64_t GetValue() override;

private:
    AmdNodeRecord node;
    std::shared_ptr<CpuHardwareProvider> provider;
    int64_t value = 0;
    int64_t family;
};

// "Hardware Thermal Control Temperature Limit": F3x64 in half degrees above 52 ("70.000000").
class AmdK10HtcTempLimitProperty : public ValueProperty {
public:
    AmdK10HtcTempLimitProperty(const AmdNodeRecord& node, std::shared_ptr<CpuHardwareProvider> provider);

    // False when the provider has not cached F3x64.
    bool IsAvailable() override;
    std::string ToString() override;
    int64_t GetValue() override;

private:
    AmdNodeRecord node;
    std::shared_ptr<CpuHardwareProvider> provider;
    int64_t value = 0;
};
