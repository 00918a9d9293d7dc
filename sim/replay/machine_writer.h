// Writes the machine description (the sim/README.md format) that reproduces a register dump:
// the processors with their APIC IDs, CPUID leaves and MSRs, the timers, the PCI functions and
// what the simulated firmware needs besides, with comments for everything the dump cannot say.
#pragma once

#include <string>

#include "sim/replay/register_dump.h"

namespace replay {

// source names the dump in the heading comment.
std::string WriteMachine(const RegisterDump& dump, const std::string& source);

}  // namespace replay
