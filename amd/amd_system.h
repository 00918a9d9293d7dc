// The system of "AuthenticAMD" processors: finds the processor's nodes on the PCI bus, groups
// them into packages and builds one package of the family's class per physical package.
#pragma once

#include "amd/amd_node_record.h"
#include "model/system.h"

#include <memory>
#include <vector>

class CThreadIndex;
class CpuPackage;

class AmdSystem : public System {
public:
    AmdSystem(const CpuIdentification& cpuId, IKernelMode* kernel);

    // Builds and initialises every package; always 0. Zen without nodes (a virtual machine
    // shows none): every package of the topology, its cores read from the processors' own
    // registers, with a notice that the node sensors are missing. Older families without nodes
    // get no package (Init then reports that no processor was found).
    int CreatePackages() override;

    // The nodes of family 0Fh and later, in probe order, under "CPUIDSDK" and "Access_PCI".
    // Empty when the root complexes found do not divide evenly among the nodes.
    std::vector<AmdNodeRecord> ScanNodes();

private:
    // The package of the family's class; nodes: its own nodes, in node order.
    std::shared_ptr<CpuPackage> NewPackage(int number, std::vector<AmdNodeRecord> nodes,
                                           const std::shared_ptr<CThreadIndex>& topology);
    // Nodes per package: from CPUID 8000_001Eh on family 15h (with that leaf) and later, from
    // the northbridge's multi-node bit on family 10h models above 7, else one.
    int NodesPerPackage(const std::vector<AmdNodeRecord>& nodes);
};
