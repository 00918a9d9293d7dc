// The simulated machine this process runs on under scripts/simrun, so that each test can tell
// whether the machine it needs is the one being served.
#pragma once

#include <string>

// The machine's name: PELMIX_SIM_MACHINE as simrun set it, a path reduced to its file name
// without ".machine"; empty when the process does not run on a simulated machine.
std::string SimulatedMachineName();

// Skips the calling test unless the process runs on the named machine.
#define REQUIRE_SIMULATED_MACHINE(name)                                                       \
    do {                                                                                      \
        if (SimulatedMachineName() != (name)) {                                               \
            GTEST_SKIP() << "runs on the simulated machine " << (name) << " (scripts/simrun)"; \
        }                                                                                     \
    } while (false)
