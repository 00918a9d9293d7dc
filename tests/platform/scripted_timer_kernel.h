// A machine whose driver answers only the timer requests, from a script: each timer is
// present or not, hands out a list of counts and then keeps advancing by a fixed step.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/kernel_mode.h"
#include "support/stub_kernel_mode.h"

struct TimerScript {
    bool present = false;
    uint32_t frequencyHz = 0;
    std::deque<uint64_t> counts;  // handed out first, one per reading
    uint64_t step = 0;            // then the counter advances by this much per reading
    uint64_t next = 0;
    int readings = 0;

    TimerReading Read() {
        ++readings;
        if (!present) {
            return {};
        }
        uint64_t count = next;
        if (!counts.empty()) {
            count = counts.front();
            counts.pop_front();
            next = count;
        }
        next += step;
        return TimerReading{count, frequencyHz, true};
    }
};

class ScriptedTimerKernel : public StubKernelMode {
public:
    TimerScript pm;
    TimerScript hpet;

    TimerReading ReadPmTimer() override { return pm.Read(); }
    TimerReading ReadHpetTimer() override { return hpet.Read(); }

    bool IsDriverLoaded() override { return pm.present || hpet.present; }
    bool IsDriverVersionSupported() override { return IsDriverLoaded(); }
};
