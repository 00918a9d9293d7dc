/*
 * Builds and refreshes one Zen package. BuildTopology creates and initialises an SMU node per node
 * record, keeping smuNodes aligned by index with nodes, gathers their enabled cores as PM-table
 * slots, and then files each online thread record into the CCD, complex, core and thread blocks
 * with its hardware provider. Update reads registers and sensors under four hardware locks, then
 * rereads the PM tables and SMU nodes so the next pass shows them. The lookups on the built
 * package (Zen cores, PM table by bus, SMU node of a CCD, CCDs with cores) depend on the blocks
 * and lists BuildTopology fills.
 */
#include "amd/amd_zen_package.h"

#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_package_common.h"
#include "amd/amd_pm_core_index.h"
#include "model/core_order.h"
#include "model/sensor_pass.h"
#include "model/sensor_types.h"
#include "platform/hardware_lock.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr uint16_t kFamily17h = 0x17;

using CorePlace = std::tuple<int, int, int, int>;

// The tuple sorts by package, then die, then complex, then core.
CorePlace PlaceOf(const ThreadLocation& at) {
    return {at.package, at.die, at.complex, at.core};
}

// The package's cores with an online thread, in physical order.
std::vector<CorePlace> CorePlacesOf(const std::vector<CThreadIndex::CThreadInfo>& records) {
    std::vector<CorePlace> places;
    for (const auto& record : records) {
        places.push_back(PlaceOf(record.location));
    }
    // Sorting and dropping duplicates leaves one place per core even when both of its threads are
    // online.
    std::ranges::sort(places);
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

}  // namespace

AmdZenPackage::AmdZenPackage(int packageNumber, const CpuIdentification* cpuId, std::vector<AmdNodeRecord> nodes,
                             IKernelMode* kernel, std::shared_ptr<CThreadIndex> topology)
    : AmdCpuPackage(packageNumber, cpuId, std::move(nodes), kernel, std::move(topology)) {}

AmdZenPackage::~AmdZenPackage() = default;

bool AmdZenPackage::DieIsNode(const CpuIdentification& cpuId) {
    // Family 17h models below 30h and model 50h are the only cases; every other family and model
    // treats the die as a CCD.
    return cpuId.family == kFamily17h && (cpuId.model < 0x30 || cpuId.model == 0x50);
}

int AmdZenPackage::BuildTopology() {
    for (const AmdNodeRecord& node : nodes) {
        auto smuNode = CreateAmdCpuNode(*cpuId, node, kernel);
        // A failed node is stored as null rather than dropped, so smuNodes[k] stays the node of
        // nodes[k].
        smuNodes.push_back(smuNode->Initialize() ? smuNode : nullptr);
    }
    std::vector<CoreRecord> coreSlots;
    for (const auto& smuNode : smuNodes) {
        if (smuNode) {
            const auto enabled = smuNode->GetEnabledCores();
            // Slots are the enabled cores of the working nodes, node by node; a failed node
            // contributes none, which shifts the slots of any nodes after it.
            coreSlots.insert(coreSlots.end(), enabled.begin(), enabled.end());
        }
    }
    auto* records = PackageRecords();
    if (records == nullptr) {
        // With no thread records the package keeps its SMU nodes but gets no cores.
        return 0;
    }
    const bool dieIsNode = DieIsNode(*cpuId);
    // The PM table holds a core's entries at the slot of its physical place among the enabled
    // cores; that place does not depend on which of its threads is online.
    const std::vector<CorePlace> places = CorePlacesOf(*records);
    for (CThreadIndex::CThreadInfo& record : *records) {
        const ThreadLocation& at = record.location;
        affinity.SetAffinity(record.cpu);
        // When the die is not the node, every thread uses node 0.
        const size_t k = dieIsNode ? at.die : 0;
        // An index past the node list gives a default record and a null SMU node instead of
        // failing.
        const AmdNodeRecord nodeRecord = k < nodes.size() ? nodes[k] : AmdNodeRecord{};
        const auto smuNode = k < smuNodes.size() ? smuNodes[k] : nullptr;

        AmdCcx& ccx = ccds.GetOrCreateChild(at.die).GetOrCreateChild(at.complex);
        // Checked before GetOrCreateChild, which would add the core and hide that it is new.
        const bool newCore = ccx.children.find(at.core) == ccx.children.end();
        AmdZenCore& core = ccx.GetOrCreateChild(at.core);
        // lower_bound finds the core's rank among the sorted places: with places (0,0,0,0),
        // (0,0,0,1) and (0,0,1,0), a thread at (0,0,1,0) gets position 2 and thus slot
        // coreSlots[2].
        const size_t position = static_cast<size_t>(std::ranges::lower_bound(places, PlaceOf(at)) - places.begin());
        // A core ranked past the enabled cores the nodes reported gets no PM-table index.
        if (position < coreSlots.size()) {
            SetPmCoreIndex(record, static_cast<uint16_t>(coreSlots[position].id));
        }

        auto provider = std::make_shared<AmdK17CpuHardwareProvider>(*cpuId, record, nodeRecord, smuNode, kernel);
        Thread& thread = core.GetOrCreateChild(at.thread);
        // The provider is kept only when it initialises; the thread's record is stored either way.
        if (provider->Initialize()) {
            thread.provider = provider;
        }
        thread.info = record;
        // The first online thread of a core stands for it (its thread 0 may be offline).
        if (newCore) {
            cores.push_back(ccx.children[at.core]);
        }
    }
    // Cores were pushed in the order of the thread records, so they are sorted by location here.
    SortCoresByLocation(cores);
    return 0;
}

void AmdZenPackage::Update(IKernelMode* kernel) {
    // Utilization is computed before the locks are taken.
    UpdateUtilization();
    {
        // All four locks stay held until the end of this block, so register reads, sensor updates
        // and the PM-table and SMU reads run as one pass.
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        HardwareLock smu(LockKind::AtiI2c, kNoTimeLimit);
        HardwareLock master(LockKind::RyzenMaster, kNoTimeLimit);
        RefreshThreadRegisters();
        for (const auto& core : GetZenCores()) {
            // Only power sensors that are TypedSensor are updated; any other kind is skipped.
            if (auto* power = dynamic_cast<TypedSensor*>(core->powerSensor.get())) {
                power->Update(kernel);
            }
        }
        if (auto* power = dynamic_cast<TypedSensor*>(packagePowerSensor.get())) {
            power->Update(kernel);
        }
        UpdateSensors(*this,
                      {&InfoFieldType::Temperature, &InfoFieldType::Ratio, &InfoFieldType::Frequency,
                       &InfoFieldType::Voltage, &InfoFieldType::Utilization},
                      kernel);
        // Read for the next pass: the sensors above show what these reads bring a second later.
        RefreshPmTables();
        for (const auto& node : smuNodes) {
            if (node) {
                node->Update(kernel);
            }
        }
    }
    // Runs after the block closes, once the locks have been released.
    UpdateBusClock();
}

std::vector<std::shared_ptr<AmdZenCore>> AmdZenPackage::GetZenCores() const {
    std::vector<std::shared_ptr<AmdZenCore>> zenCores;
    zenCores.reserve(cores.size());
    for (const auto& core : cores) {
        // The static cast relies on cores holding only the AmdZenCore entries BuildTopology
        // pushes.
        zenCores.push_back(std::static_pointer_cast<AmdZenCore>(core));
    }
    return zenCores;
}

std::shared_ptr<PmTableInfo> AmdZenPackage::GetPmTable(uint64_t bus) const {
    const auto it = pmTableByBus.find(bus);
    // A bus with no table gives null.
    return it != pmTableByBus.end() ? it->second : nullptr;
}

std::shared_ptr<AmdK17CpuHardwareProvider> AmdZenPackage::FirstProvider(const Block<Thread>& core) {
    return std::dynamic_pointer_cast<AmdK17CpuHardwareProvider>(FirstThreadProvider(core));
}

std::shared_ptr<AmdCpuNode> AmdZenPackage::SmuNodeOf(const AmdCcd& ccd) const {
    // Only the first core of the first complex is asked: if it has no provider, the result is null
    // without trying other cores.
    for (const auto& [complexNumber, ccx] : ccd.children) {
        (void)complexNumber;
        for (const auto& [coreNumber, core] : ccx->children) {
            (void)coreNumber;
            const auto provider = FirstProvider(*core);
            return provider ? provider->GetSmuNode() : nullptr;
        }
    }
    return nullptr;
}

std::vector<AmdCcd*> AmdZenPackage::CcdsWithCores() {
    std::vector<AmdCcd*> withCores;
    for (const auto& [number, ccd] : ccds.children) {
        (void)number;
        // A CCD counts when any of its complexes has at least one core.
        const bool hasCore = std::ranges::any_of(ccd->children, [](const auto& ccx) { return !ccx.second->children.empty(); });
        if (hasCore) {
            withCores.push_back(ccd.get());
        }
    }
    return withCores;
}
