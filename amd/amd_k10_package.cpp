#include "amd/amd_k10_package.h"

#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k11_cpu_hardware_provider.h"
#include "amd/amd_k12_cpu_hardware_provider.h"
#include "amd/amd_k14_cpu_hardware_provider.h"
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_package_common.h"
#include "model/sensor_pass.h"
#include "platform/hardware_lock.h"

namespace {

constexpr int kNoTimeLimit = -1;

bool HasSmuNodes(const CpuIdentification& id) {
    const int group = id.model & 0xF0;
    return id.family == 0x15 && (group == 0x60 || group == 0x70);
}

// The register provider of a thread by family; empty for families without one.
std::shared_ptr<CpuHardwareProvider> NewProvider(const CpuIdentification& id, const AmdNodeRecord& node,
                                                 const std::shared_ptr<AmdCpuNode>& smuNode, IKernelMode* kernel) {
    switch (id.family) {
    case 0x10: return std::make_shared<AmdK10CpuHardwareProvider>(id, node, kernel);
    case 0x11: return std::make_shared<AmdK11CpuHardwareProvider>(id, node, kernel);
    case 0x12: return std::make_shared<AmdK12CpuHardwareProvider>(id, node, kernel);
    case 0x14: return std::make_shared<AmdK14CpuHardwareProvider>(id, node, kernel);
    case 0x15:
    case 0x16: return std::make_shared<AmdK15CpuHardwareProvider>(id, node, smuNode, kernel);
    default: return nullptr;
    }
}

}  // namespace

int AmdK10Package::BuildTopology() {
    for (const AmdNodeRecord& node : nodes) {
        std::shared_ptr<AmdCpuNode> smuNode;
        if (HasSmuNodes(*cpuId)) {
            smuNode = CreateAmdCpuNode(*cpuId, node, kernel);
            if (!smuNode->Initialize()) {
                smuNode.reset();
            }
        }
        smuNodes.push_back(smuNode);
    }
    auto* records = PackageRecords();
    if (records == nullptr) {
        return 0;
    }
    for (const CThreadIndex::CThreadInfo& record : *records) {
        const ThreadLocation& at = record.location;
        affinity.SetAffinity(record.cpu);
        const size_t k = at.die;
        auto& die = dies.GetOrCreateChild(at.die);
        const bool newCore = die.children.find(at.core) == die.children.end();
        auto& core = die.GetOrCreateChild(at.core);
        Thread& thread = core.GetOrCreateChild(at.thread);
        if (k < nodes.size()) {
            auto provider = NewProvider(*cpuId, nodes[k], smuNodes[k], kernel);
            if (provider && provider->Initialize()) {
                thread.provider = provider;
            }
        }
        thread.info = record;
        // The first online thread of a core stands for it.
        if (newCore) {
            cores.push_back(die.children[at.core]);
        }
    }
    return 0;
}

// Bus clock, loads, multipliers, clocks and names; the K10 temperatures and properties come
// with the K10 model.
void AmdK10Package::CreateSensors(IKernelMode*) {
    busProvider = AddBasicPackageSensors(*this, cores, kernel);
}

void AmdK10Package::Update(IKernelMode* kernel) {
    UpdateUtilization();
    {
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        HardwareLock smu(LockKind::AtiI2c);
        if (usesSmu) {
            smu.Lock(kNoTimeLimit);
        }
        RefreshThreadRegisters();
        UpdateSensors(*this,
                      {&InfoFieldType::Ratio, &InfoFieldType::Frequency, &InfoFieldType::Voltage,
                      &InfoFieldType::Utilization},
                      kernel);
        for (const auto& node : smuNodes) {
            if (node) {
                node->Update(kernel);
            }
        }
    }
    UpdateBusClock();
}
