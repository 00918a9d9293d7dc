// Figures of a whole node, gathered from the live registers of its SMN space, for registers
// whose reading derives from them as the part's own firmware derives it: the reported
// temperature (Tctl) from the hottest sensor, the package energy from the SMU's power.
#pragma once

#include <optional>

#include "sim/live_register.h"

namespace sim {

// The hottest temperature the node's sensors read now (CCD registers, the SMU's cores);
// nothing when the node has none. The context's address is set to each register's own.
std::optional<double> HottestOnNode(const LiveContext& ctx, uint32_t node);

// The power the SMU whose core slots include the processor has its package draw now (SoC and
// cores, watts); nothing when no SMU covers the processor.
std::optional<double> PackageWattsFor(const LiveContext& ctx, int cpu);

// The power of the core whose SMU slot follows the processor (watts); nothing when no SMU
// slot follows it.
std::optional<double> CoreWattsFor(const LiveContext& ctx, int cpu);

}  // namespace sim
