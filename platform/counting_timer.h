// Common behaviour of the reference timers that read a free-running counter: each one says
// how to detect it, how to read the counter and how wide it is; counting, deltas and the
// conversion to seconds are the same for all.
#pragma once

#include <cstdint>

#include "platform/hw_timer.h"

class CCountingTimer : public IHwTimer {
public:
    bool Start() override;
    bool Stop() override;
    uint64_t GetDelta() override;
    double ToSeconds(uint64_t ticks) override;
    double GetDeltaSeconds() override;
    uint64_t GetLastCount() override;
    uint64_t GetFrequency() override;

protected:
    using IHwTimer::IHwTimer;
    ~CCountingTimer() = default;

    // The counter now; false when it cannot be read.
    virtual bool ReadCount(uint64_t* count) = 0;
    // Ticks from last to current; a counter narrower than 64 bits handles its wrap here.
    virtual uint64_t TicksBetween(uint64_t last, uint64_t current);

    uint64_t frequency = 0;  // set by Init

private:
    bool ReadIfAvailable(uint64_t* count);
};
