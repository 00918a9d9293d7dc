// The SMU node of an AMD processor node, of the class its generation needs.
#pragma once

#include "amd/amd_cpu_node.h"

#include <memory>

// By the identification's key (signature without stepping); unknown keys get a plain
// AmdCpuNode. kernel: the hardware access of the running program unless a test hands in another.
std::shared_ptr<AmdCpuNode> CreateAmdCpuNode(const CpuIdentification& identification,
                                             const AmdNodeRecord& nodeRecord, IKernelMode* kernel = nullptr);
