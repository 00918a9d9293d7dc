// Busy and idle time of one simulated processor, accumulated at its current load.
#pragma once

#include <cstdint>

namespace sim {

class LoadAccount {
public:
    // Starts the account with uptime already behind it at the given load.
    void Start(double percent, double uptimeSeconds);
    void SetLoad(uint64_t nowNs, double percent);
    double Load() const { return percent_; }
    // Seconds busy and in total since boot, at the simulated time nowNs.
    double BusySeconds(uint64_t nowNs) const;
    double TotalSeconds(uint64_t nowNs) const;
    // Seconds busy since the account started (since the machine was loaded).
    double BusySecondsSinceStart(uint64_t nowNs) const { return BusySeconds(nowNs) - startBusy_; }

private:
    double percent_ = 0;
    double startBusy_ = 0;    // busy seconds when the account started
    double busyBefore_ = 0;   // busy seconds up to sinceNs_
    double totalBefore_ = 0;  // seconds up to sinceNs_
    uint64_t sinceNs_ = 0;
};

}  // namespace sim
