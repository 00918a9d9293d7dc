// Base of the AMD packages of family 0Fh and later: the package's nodes and their SMU nodes.
#pragma once

#include "amd/amd_cpu_node.h"
#include "amd/amd_node_record.h"
#include "model/cpu_package.h"

#include <memory>
#include <string>
#include <vector>

class AmdCpuPackage : public CpuPackage {
public:
    // nodes: the package's nodes in node order. kernel: the program's hardware access unless a
    // test hands in another.
    AmdCpuPackage(int packageNumber, const CpuIdentification* cpuId, std::vector<AmdNodeRecord> nodes,
                  IKernelMode* kernel = nullptr, std::shared_ptr<CThreadIndex> topology = nullptr);
    ~AmdCpuPackage() override;

    // The brand without graphics part, core-count word, "Processor" and "(tm)".
    std::string FormatName(const std::string& brand) override;

    // Every SMN block of every SMU node, node by node in the node's own order (register dump).
    std::vector<const SmnBlock*> GetSmnBlocks() const;
    // Every SMU mailbox record of every SMU node, node by node (register dump).
    std::vector<const AmdCpuNode::MailboxData*> GetMailboxData() const;

    const std::vector<AmdNodeRecord>& GetNodes() const { return nodes; }
    // One entry per node; empty where the node has no SMU node or it failed to initialise.
    const std::vector<std::shared_ptr<AmdCpuNode>>& GetSmuNodes() const { return smuNodes; }
    int GetPackageNumber() const { return static_cast<int>(source); }

protected:
    // Records of the topology index that belong to this package, in walk order.
    std::vector<CThreadIndex::CThreadInfo>* PackageRecords();

    std::vector<AmdNodeRecord> nodes;
    std::vector<std::shared_ptr<AmdCpuNode>> smuNodes;
};
