// SMU nodes of the parts with a single core complex die: Zen desktop (Summit and Pinnacle
// Ridge, whose dies the package counts as nodes) and the APUs from Raven Ridge to Strix Point.
#pragma once

#include "amd/amd_cpu_node.h"

class AmdZen1CpuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    void EnumerateCores() override;
};

class AmdZen1ApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    void EnumerateCores() override;
};

class AmdZen2ApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    void EnumerateCores() override;
};

class AmdZen3ApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    void EnumerateCores() override;
};

class AmdZen4ApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;
    void EnumerateCores() override;
};

class AmdZen5ApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    uint32_t GetLimitRegisterBlock() const override;
    void EnumerateCores() override;
};
