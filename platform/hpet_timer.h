// The HPET main counter, read through the driver, which also reports its frequency.
#pragma once

#include "platform/counting_timer.h"

class IKernelMode;

class CHpetTimer final : public CCountingTimer {
public:
    explicit CHpetTimer(IKernelMode* kernel);

    // Available when the driver returns a valid reading; keeps that reading's frequency.
    bool Init() override;
    uint32_t GetCounterBits() override;

private:
    bool ReadCount(uint64_t* count) override;

    IKernelMode* kernel;
};
