// The row of a test's expectation table for the simulated machine the test runs on
// (scripts/simrun sets PELMIX_SIM_MACHINE); rows name their machine in a `machine` field.
#pragma once

#include <cstdlib>
#include <cstring>
#include <span>

// The name of the simulated machine, or null outside scripts/simrun.
inline const char* SimulatedMachineName() { return std::getenv("PELMIX_SIM_MACHINE"); }

// The row for the current machine, or null when there is none.
template <typename Row>
const Row* SimulatedMachineRow(std::span<const Row> rows) {
    const char* name = SimulatedMachineName();
    if (name == nullptr) return nullptr;
    for (const Row& row : rows) {
        if (std::strcmp(row.machine, name) == 0) return &row;
    }
    return nullptr;
}
