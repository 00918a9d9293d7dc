// Simulated time since the machine was loaded: the monotonic clock, or a manual clock that
// moves only when told (and by a fixed step on every hardware access).
#pragma once

#include <cstdint>

namespace sim {

class SimClock {
public:
    void Restart();
    uint64_t Now() const;
    // Now, after the manual clock's step for one hardware access.
    uint64_t Access();
    void UseManual(uint64_t stepNs);
    void UseReal();
    void Advance(uint64_t ns);
    bool IsManual() const { return manual_; }

private:
    static uint64_t MonotonicNs();
    uint64_t RealNow() const;

    bool manual_ = false;
    uint64_t manualNs_ = 0;
    uint64_t stepNs_ = 0;
    uint64_t originNs_ = MonotonicNs();
    uint64_t realOffsetNs_ = 0;  // simulated time when the real clock took over
};

}  // namespace sim
