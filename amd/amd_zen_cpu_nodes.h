// SMU nodes of the parts with several CCDs behind one I/O die: Zen 2 to Zen 5 desktop and
// server processors. Each keeps one register block per CCD with cores.
#pragma once

#include "amd/amd_cpu_node.h"

class AmdZen2CpuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;
    void EnumerateCores() override;
};

class AmdZen3CpuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;
    void EnumerateCores() override;
};

class AmdZen4CpuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;
    void EnumerateCores() override;
};

class AmdZen5CpuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;
    uint32_t GetCcdRegisterBase() const override;
    void EnumerateCores() override;
};
