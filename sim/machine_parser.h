// Reads a machine description (the format is in sim/README.md) into a Machine.
#pragma once

#include <memory>
#include <string>

#include "sim/machine.h"

namespace sim {

// Builds the machine a description text gives. Throws std::runtime_error with
// "line N: reason" for a description it cannot use.
std::unique_ptr<Machine> ParseMachine(const std::string& text);

}  // namespace sim
