// A minimal machine description for one real processor: its CPUID leaves on as many
// logical processors as its cores and threads (at most eight), and, when MSRs are read, the
// platform id and TDP registers. Without MSRs every MSR read fails, as in a virtual machine
// that refuses them.
#pragma once

#include "real_processors.h"

#include <string>

namespace ident_program {

std::string MachineDescription(const RealProcessor& p, bool withMsrs);

// An AMD machine: its CPUID leaves and the northbridge or data-fabric devices every AMD
// board has; with MSRs also the time-stamp counter and, up to family 16h, the northbridge
// capabilities register (F3xE8) with the core count.
std::string MachineDescription(const RealAmdProcessor& p, bool withMsrs);

}  // namespace ident_program
