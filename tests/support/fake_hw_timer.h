// A reference timer for unit tests: works or not, and hands out scripted intervals.
#pragma once

#include "platform/hw_timer.h"

#include <deque>

class FakeHwTimer final : public IHwTimer {
public:
    FakeHwTimer() : IHwTimer("FakeHwTimer") {}
    ~FakeHwTimer() = default;

    bool works = true;
    std::deque<double> intervals;  // seconds handed out by GetDeltaSeconds, then 0
    int starts = 0;

    bool Init() override { return available = works; }
    bool Start() override {
        ++starts;
        return works;
    }
    bool Stop() override { return works; }
    uint64_t GetDelta() override { return 0; }
    double ToSeconds(uint64_t) override { return 0.0; }
    double GetDeltaSeconds() override {
        if (intervals.empty()) {
            return 0.0;
        }
        const double next = intervals.front();
        intervals.pop_front();
        return next;
    }
    uint64_t GetLastCount() override { return 0; }
    uint64_t GetFrequency() override { return 0; }
    uint32_t GetCounterBits() override { return 0; }
};
