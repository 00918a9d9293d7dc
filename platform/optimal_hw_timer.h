// The best reference timer of the machine: the monotonic clock, else the ACPI PM timer, else
// the HPET, whichever first passes its calibration. Without any, a dummy that counts nothing.
#pragma once

#include <time.h>

#include <memory>

#include "platform/hw_timer.h"

class IKernelMode;

class OptimalHwTimer : public IHwTimer {
public:
    class DummyTimer;

    // kernel reads the PM timer and the HPET (null: neither is tried); clock is the one the
    // monotonic-clock timer reads. Until Init the dummy timer answers.
    explicit OptimalHwTimer(IKernelMode* kernel, clockid_t clock = CLOCK_MONOTONIC);

    // Chooses the timer; false when none works.
    bool Init() override;
    bool Start() override;
    bool Stop() override;
    uint64_t GetDelta() override;
    double ToSeconds(uint64_t ticks) override;
    double GetDeltaSeconds() override;
    uint64_t GetLastCount() override;
    uint64_t GetFrequency() override;
    uint32_t GetCounterBits() override;
    uint64_t GetElapsedTicks() override;
    bool Calibrate() override;  // Init, remembered in the valid flag
    virtual ~OptimalHwTimer();

    // Name of the chosen timer ("CTL", "PM", "HPET" or "DummyTimer").
    const char* GetChosenName() const;

private:
    IKernelMode* kernel;
    clockid_t clock;
    std::shared_ptr<IHwTimer> chosen;
};

// Stands in when no timer works: every operation answers 0, 0.0 or false.
class OptimalHwTimer::DummyTimer final : public IHwTimer {
public:
    DummyTimer();

    bool Init() override;
    bool Start() override;
    bool Stop() override;
    uint64_t GetDelta() override;
    double ToSeconds(uint64_t ticks) override;
    double GetDeltaSeconds() override;
    uint64_t GetLastCount() override;
    uint64_t GetFrequency() override;
    uint32_t GetCounterBits() override;
    uint64_t GetElapsedTicks() override;
    bool Calibrate() override;
};
