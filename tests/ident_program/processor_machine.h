// A minimal machine description for one real processor: its CPUID leaves on as many
// logical processors as its cores and threads (at most eight), and, when MSRs are read, the
// platform id and TDP registers. Without MSRs every MSR read fails, as in a virtual machine
// that refuses them.
#pragma once

#include "real_processors.h"

#include <string>

namespace ident_program {

std::string MachineDescription(const RealProcessor& p, bool withMsrs);

}  // namespace ident_program
