// The operating system's monotonic clock as a reference timer, counting nanoseconds.
#pragma once

#include <time.h>

#include "platform/counting_timer.h"

class CCtlTimer final : public CCountingTimer {
public:
    // The clock is CLOCK_MONOTONIC in the program; tests may name another one.
    explicit CCtlTimer(clockid_t clock = CLOCK_MONOTONIC);

    // Available when the clock and its resolution can be read; frequency 10^9 (the count's
    // unit is the nanosecond, whatever the resolution).
    bool Init() override;
    uint32_t GetCounterBits() override;

private:
    bool ReadCount(uint64_t* count) override;

    clockid_t clock;
};
