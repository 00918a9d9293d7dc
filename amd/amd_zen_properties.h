// The Zen properties a package adds after probing them once: the boost multiplier (and that of
// the compact cores of hybrid parts) from the node's fuse registers, and TjMax from the node's
// SMU or its limit registers.
#pragma once

#include "amd/amd_cpu_node.h"
#include "model/property.h"

#include <cstdint>
#include <memory>

class AmdK17CpuHardwareProvider;

// Common part: a multiplier or limit read once from the provider's SMU node.
class AmdZenLimitProperty : public ValueProperty {
public:
    int64_t GetValue() override { return value; }

protected:
    AmdZenLimitProperty(const char* name, const InfoFieldType* type, int id,
                        std::shared_ptr<AmdK17CpuHardwareProvider> provider);

    std::shared_ptr<AmdK17CpuHardwareProvider> provider;
    std::shared_ptr<AmdCpuNode> node;
    int64_t value = 0;
};

// "Boost Core Multiplier": "x48.00".
class AmdCpuZenTurboClockRatioProperty : public AmdZenLimitProperty {
public:
    explicit AmdCpuZenTurboClockRatioProperty(std::shared_ptr<AmdK17CpuHardwareProvider> provider);
    std::string ToString() override;
    bool IsAvailable() override;
};

// "Compact Core Boost Multiplier" of the Zen 5c cores of Strix Point.
class AmdCpuZenCompactTurboClockRatioProperty : public AmdZenLimitProperty {
public:
    explicit AmdCpuZenCompactTurboClockRatioProperty(std::shared_ptr<AmdK17CpuHardwareProvider> provider);
    std::string ToString() override;
    bool IsAvailable() override;
};

// "Maximum Junction Temperature (TjMax)": degrees with six decimals, "95.000000".
class AmdZenTjMaxProperty : public AmdZenLimitProperty {
public:
    explicit AmdZenTjMaxProperty(std::shared_ptr<AmdK17CpuHardwareProvider> provider);
    std::string ToString() override;
    bool IsAvailable() override;

private:
    // From the cached reply of a limit message sent with zero arguments; false without one.
    bool FromMessage(const AmdLimitMessage& message);

    uint32_t key;
};
