// The ACPI power-management timer, read through the driver: a 24-bit counter at 3.579545 MHz.
#pragma once

#include "platform/counting_timer.h"

class IKernelMode;

class CPmTimer final : public CCountingTimer {
public:
    explicit CPmTimer(IKernelMode* kernel);

    // Available when the driver returns a valid reading.
    bool Init() override;
    uint32_t GetCounterBits() override;

private:
    bool ReadCount(uint64_t* count) override;
    uint64_t TicksBetween(uint64_t last, uint64_t current) override;

    IKernelMode* kernel;
};
