// A value that moves the way a sensor reading does: between a low and a high figure, half
// with the load of the processors it follows and half along a slow wave, so that two
// readings a second apart differ even at a constant load.
#pragma once

#include <cmath>
#include <vector>

#include "sim/machine.h"

namespace sim {

// Busy share (0 to 1) of the given processors, or of all of them when none are given.
inline double LoadShare(const Machine& machine, const std::vector<int>& cpus) {
    double sum = 0;
    size_t count = 0;
    if (cpus.empty()) {
        for (const Cpu& cpu : machine.cpus) sum += cpu.load.Load();
        count = machine.cpus.size();
    }
    for (int c : cpus) {
        if (c < 0 || static_cast<size_t>(c) >= machine.cpus.size()) continue;
        sum += machine.cpus[static_cast<size_t>(c)].load.Load();
        count++;
    }
    return count ? sum / count / 100.0 : 0.0;
}

// low + (high - low) * (load / 2 + wave / 2), the wave running with the given period
// (seconds) from the given phase (turns).
inline double MovingValue(double low, double high, double load, uint64_t nowNs, double periodSeconds, double phase) {
    constexpr double kPi = 3.14159265358979323846;
    double wave = 0.5 + 0.5 * std::sin(2 * kPi * (nowNs / 1e9 / (periodSeconds > 0 ? periodSeconds : 40) + phase));
    return low + (high - low) * (0.5 * load + 0.5 * wave);
}

}  // namespace sim
