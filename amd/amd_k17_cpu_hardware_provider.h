// The register provider of every thread of an AMD processor of family 17h and later: the MSRs
// the Zen sensors read, voltage and multipliers from the hardware P-state registers, the names
// by CPUID signature and package type, and the TDP from the node's SMU.
#pragma once

#include "amd/amd_cpu_node.h"
#include "amd/amd_node_record.h"
#include "model/cpu_hardware_provider.h"
#include "platform/thread_index.h"

#include <memory>
#include <string>

class AmdK17CpuHardwareProvider : public CpuHardwareProvider {
public:
    // record: the thread's topology record with its PM-table slot; smuNode may be empty.
    AmdK17CpuHardwareProvider(const CpuIdentification& cpuId, const CThreadIndex::CThreadInfo& record,
                              const AmdNodeRecord& nodeRecord, std::shared_ptr<AmdCpuNode> smuNode,
                              IKernelMode* kernel = nullptr);

    // CPUID, then the MSRs and the data-fabric dwords below; true.
    bool Initialize() override;
    int64_t GetCoreVoltage() override;
    int64_t GetCoreRatio() override;
    int64_t GetBaseRatio() override;
    // The AMD package name of the brand, worked out once per process.
    const std::string& GetName() override;
    std::string GetCodename() override;
    std::string GetRevision() override;
    std::string GetPlatform() override;
    int64_t GetLithography() override;
    int64_t GetTdp() override;

    const AmdNodeRecord& GetNodeRecord() const { return nodeRecord; }
    const CThreadIndex::CThreadInfo& GetThreadRecord() const { return threadRecord; }
    const std::shared_ptr<AmdCpuNode>& GetSmuNode() const { return smuNode; }
    // The bus of the node's root complex: the key of the package's PM tables.
    uint32_t GetRootBus() const { return nodeRecord.rootComplex.bus; }
    uint16_t GetPmCoreIndex() const;
    // Signature without stepping.
    uint32_t GetKey() const;

private:
    AmdNodeRecord nodeRecord;
    CThreadIndex::CThreadInfo threadRecord;
    std::shared_ptr<AmdCpuNode> smuNode;
};
