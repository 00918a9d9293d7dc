// ClockThreadData: what one clock-sampling thread needs to measure its logical processor's
// effective clock from the fixed performance counters. Owned by the sampling thread.
#pragma once

#include "engine/clock_info.h"

#include <atomic>
#include <cstdint>

class CIntel;

struct ClockThreadData {
    CIntel* engine = nullptr;
    int32_t index = 0;            // logical-thread index (operating-system processor number)
    uint32_t counterMsr = 0;      // counts at the core clock (unhalted core cycles)
    uint32_t referenceMsr = 0;    // counts at the reference clock while the core is unhalted
    // The sampler uses two fields: defaultMultiplier as its factor and busClock as its
    // reference clock in MHz (0: the engine's bus clock).
    ClockInfo clock;
    std::atomic<float>* output = nullptr;  // the thread's effective clock in MHz
    uint8_t extension[16] = {};            // the topology entry's vendor area

    float Factor() const { return clock.defaultMultiplier; }
    float ReferenceClock() const { return clock.busClock; }
};
