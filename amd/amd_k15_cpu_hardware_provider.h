// AMD families 15h and 16h (Bulldozer to Excavator, Jaguar and Puma): P-state multipliers and
// voltages, the power rating of the TDP registers, and the names of the dies. Family 15h
// models 60h and later are read through their SMU node.
#pragma once

#include "amd/amd_northbridge_cpu_hardware_provider.h"

#include <memory>

class AmdCpuNode;

class AmdK15CpuHardwareProvider : public AmdNorthbridgeCpuHardwareProvider {
public:
    // smuNode may be empty.
    AmdK15CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                              std::shared_ptr<AmdCpuNode> smuNode, IKernelMode* kernel = nullptr);

    // False, with nothing registered, for family 15h models 60h and later without an SMU node.
    bool Initialize() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;

    const std::shared_ptr<AmdCpuNode>& GetSmuNode() const { return smuNode; }

private:
    std::shared_ptr<AmdCpuNode> smuNode;
};
