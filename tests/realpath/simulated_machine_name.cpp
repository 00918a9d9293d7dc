/*
 * Turns PELMIX_SIM_MACHINE into a bare name, so "dir/xeon-2s.machine" gives "xeon-2s"; unset gives
 * an empty string.
 */
#include "simulated_machine_name.h"

#include <cstdlib>

std::string SimulatedMachineName() {
    const char* value = std::getenv("PELMIX_SIM_MACHINE");
    if (value == nullptr) {
        return {};
    }
    std::string name = value;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::string suffix = ".machine";
    // The strict > leaves a bare ".machine" as it is.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}
