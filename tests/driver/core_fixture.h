// A freshly loaded driver core on a simulated machine, for the core's service tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/Misc.h"
#include "driver/cpu-vendor.h"
#include "driver/legacy-mp.h"
#include "driver/pelmix_status.h"
#include "sim/sim.h"

namespace coretest {

// Loads a machine by name, or from description text when it holds a newline, and returns
// the core to its state right after module load (nothing discovered yet).
inline void LoadMachine(const std::string& machine) {
    std::string error;
    bool loaded = machine.find('\n') != std::string::npos ? sim::LoadMachineText(machine, &error)
                                                          : sim::LoadMachine(machine, &error);
    ASSERT_TRUE(loaded) << error;
    ResetCpuVendorState();
    ResetMiscState();
    sim::ClearFaults();
    sim::UseRealClock();
    sim::SetCurrentCpu(0);
    sim::ClearLog();
}

// Captured log lines that start with "pelmix: " followed by text.
inline std::vector<std::string> CoreLines() {
    std::vector<std::string> lines;
    for (const std::string& line : sim::LogLines())
        if (line.rfind("pelmix: ", 0) == 0) lines.push_back(line.substr(8));
    return lines;
}

inline bool Logged(const std::string& text) {
    auto lines = CoreLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class CoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        sim::ClearFaults();
        sim::UseRealClock();
        sim::SetCurrentCpu(0);
        ResetMiscState();
        ResetCpuVendorState();
    }
};

}  // namespace coretest
