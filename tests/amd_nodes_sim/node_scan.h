// The AMD nodes of the machine as the system's node discovery finds them: the data-fabric or
// northbridge devices of bus 0 and the root complex whose bus each one names at F0x84.
#pragma once

#include "amd/amd_node_record.h"

#include <vector>

class IKernelMode;

std::vector<AmdNodeRecord> ScanAmdNodes(IKernelMode* kernel);
