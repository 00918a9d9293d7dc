/*
 * Builds and refreshes a package of families 10h to 16h. BuildTopology creates an optional SMU
 * node per northbridge node, then sorts the thread records into die, core and thread blocks and
 * gives each thread a family-specific register provider. CreateSensors uses the first core's
 * provider to choose the bus clock source, then adds core sensors, temperature sensors and
 * properties. Update refreshes registers and sensors while holding the hardware locks.
 * CreateSensors and Update rely on the dies, cores and smuNodes that BuildTopology fills.
 */
#include "amd/amd_k10_package.h"

#include "amd/amd_apu_system_bus_provider.h"
#include "amd/amd_carrizo_temp_sensor.h"
#include "amd/amd_cpu_node_factory.h"
#include "amd/amd_k10_cpu_hardware_provider.h"
#include "amd/amd_k11_cpu_hardware_provider.h"
#include "amd/amd_k12_cpu_hardware_provider.h"
#include "amd/amd_k14_cpu_hardware_provider.h"
#include "amd/amd_k10_properties.h"
#include "amd/amd_k10_temp_sensor.h"
#include "amd/amd_k15_cpu_hardware_provider.h"
#include "amd/amd_legacy_registers.h"
#include "amd/amd_package_common.h"
#include "model/bus_frequency_sensor.h"
#include "model/sensor_pass.h"
#include "model/system_bus_provider.h"
#include "platform/hardware_lock.h"

namespace {

// Only family 15h models 60h to 7Fh qualify. For example, model 0x65 gives group 0x60 and true,
// while model 0x30 gives false.
bool HasSmuNodes(const CpuIdentification& id) {
    const int group = id.model & 0xF0;
    return id.family == 0x15 && (group == 0x60 || group == 0x70);
}

// The register provider of a thread by family; empty for families without one.
std::shared_ptr<CpuHardwareProvider> NewProvider(const CpuIdentification& id, const AmdNodeRecord& node,
                                                 const std::shared_ptr<AmdCpuNode>& smuNode, IKernelMode* kernel) {
    // Family 13h and every unlisted family get no provider. Families 15h and 16h share the K15
    // provider, and it is the only provider that receives the SMU node.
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
        // A node that fails Initialize is dropped, but a null entry is still pushed. This keeps
        // index k of smuNodes in step with index k of nodes.
        if (HasSmuNodes(*cpuId)) {
            smuNode = CreateAmdCpuNode(*cpuId, node, kernel);
            if (!smuNode->Initialize()) {
                smuNode.reset();
            }
        }
        smuNodes.push_back(smuNode);
    }
    // Without records the method returns with smuNodes filled but no dies or cores.
    auto* records = PackageRecords();
    if (records == nullptr) {
        return 0;
    }
    for (const CThreadIndex::CThreadInfo& record : *records) {
        const ThreadLocation& at = record.location;
        affinity.SetAffinity(record.cpu);
        const size_t k = at.die;
        auto& die = dies.GetOrCreateChild(at.die);
        // newCore is tested before GetOrCreateChild creates the core, so only the first record of
        // each core adds that core to cores.
        const bool newCore = die.children.find(at.core) == die.children.end();
        auto& core = die.GetOrCreateChild(at.core);
        Thread& thread = core.GetOrCreateChild(at.thread);
        // A die without a node found (a virtual machine) reads the processor's MSRs only.
        auto provider = k < nodes.size() ? NewProvider(*cpuId, nodes[k], smuNodes[k], kernel)
                                         : NewProvider(*cpuId, AmdNodeRecord{}, nullptr, kernel);
        // A thread whose provider is missing or fails to initialize is not assigned a provider
        // here.
        if (provider && provider->Initialize()) {
            thread.provider = provider;
        }
        thread.info = record;
        // The first online thread of a core stands for it.
        if (newCore) {
            cores.push_back(die.children[at.core]);
        }
    }
    return 0;
}

void AmdK10Package::CreateSensors(IKernelMode*) {
    // The PCI lock is held for the whole of sensor creation.
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    const auto first = FirstCoreProvider(cores);
    busProvider = NewBusProvider(first);
    busProvider->Update(first);
    AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
    AddCoreSensors(*this, affinity, cores, busProvider, CoreVoltage::Always, true);
    CreateTemperatureSensors();
    // Properties are added only when a core provider exists.
    if (first) {
        AddProperties(first);
    }
}

// The time-stamp counter where it runs at the P0 clock; otherwise the measured reference
// clock, halved on the APUs of families 12h and 14h, measured by busy waiting when the
// time-stamp counter is not invariant.
std::shared_ptr<SystemBusProvider> AmdK10Package::NewBusProvider(const std::shared_ptr<CpuHardwareProvider>& p) {
    CpuRegisters power{};
    if (p) {
        uint64_t hwcr = 0;
        // The time-stamp counter is used only when the base multiplier is at least 1, HWCR can be
        // read, and the TscFreqSel bit is set.
        if (p->GetBaseRatio() >= 1 && p->GetMsr(amd::kMsrHwcr, hwcr) && amd::Bit(hwcr, amd::kHwcrTscFreqSel)) {
            return std::make_shared<SystemBusProvider>(true, false, kernel);
        }
        // A failed read zeroes the registers, and a null provider leaves them zero. In both cases
        // noInvariantTsc is true.
        if (!p->GetCpuid(amd::kCpuidPowerManagement, 0, power)) {
            power = CpuRegisters{};
        }
    }
    const bool noInvariantTsc = !amd::Bit(power.edx, amd::kPowerEdxInvariantTsc);
    // The APUs of families 12h and 14h get their own bus provider.
    if (cpuId->family == 0x12 || cpuId->family == 0x14) {
        return std::make_shared<AmdApuSystemBusProvider>(noInvariantTsc, kernel);
    }
    return std::make_shared<SystemBusProvider>(false, noInvariantTsc, kernel);
}

// One sensor per node (the SMU's thermal block on family 15h models 60h-7Fh, F3xA4 elsewhere);
// node k's sensor is die k's and that of its threads.
void AmdK10Package::CreateTemperatureSensors() {
    // Only non-null SMU nodes get a sensor. Otherwise every node gets an F3 sensor numbered by its
    // index.
    if (HasSmuNodes(*cpuId)) {
        usesSmu = true;
        for (const auto& node : smuNodes) {
            if (node) {
                AddInfoField(std::make_shared<AmdCarrizoTempSensor>(node));
            }
        }
    } else {
        for (size_t k = 0; k < nodes.size(); ++k) {
            AddInfoField(std::make_shared<AmdK10TempSensor>(static_cast<int>(k), nodes[k].function3));
        }
    }
    const auto& sensors = GetInfoFields(InfoFieldType::Temperature);
    // The i-th temperature field goes to the die keyed i, and a die with no matching field keeps
    // its sensor empty.
    for (size_t i = 0; i < sensors.size(); ++i) {
        const auto die = dies.children.find(static_cast<int>(i));
        if (die != dies.children.end()) {
            die->second->temperatureSensor = std::dynamic_pointer_cast<SensorTemperature>(sensors[i]);
        }
    }
    // Every thread shares its die's sensor, which may be null.
    for (const auto& [k, die] : dies.children) {
        (void)k;
        for (const auto& [c, core] : die->children) {
            (void)c;
            for (const auto& [t, thread] : core->children) {
                (void)t;
                thread->temperatureSensor = die->temperatureSensor;
            }
        }
    }
}

// The identification, then the thermal-control limit, the default and the boost multiplier.
void AmdK10Package::AddProperties(const std::shared_ptr<CpuHardwareProvider>& p) {
    AddIdentificationProperties(*this, p);
    // Both properties read the first node, or an empty record when no node was found.
    const AmdNodeRecord node = nodes.empty() ? AmdNodeRecord{} : nodes.front();
    auto limit = std::make_shared<AmdK10HtcTempLimitProperty>(node, p);
    // The availability check also reads the registers and stores the value, and the property is
    // added only if it then counts as valid.
    limit->SetFlag(limit->IsAvailable());
    if (limit->IsValid()) {
        AddProperty(limit);
    }
    AddDefaultRatioProperty(*this, p);
    auto boost = std::make_shared<AmdCpuK10TurboClockRatioProperty>(node, p);
    boost->SetFlag(boost->IsAvailable());
    if (boost->IsValid()) {
        AddProperty(boost);
    }
}

void AmdK10Package::Update(IKernelMode* kernel) {
    UpdateUtilization();
    {
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        // The SMU lock is created unlocked and taken only when the temperatures come from the SMU.
        HardwareLock smu(LockKind::AtiI2c);
        if (usesSmu) {
            smu.Lock(kNoTimeLimit);
        }
        // Registers, die temperatures, the listed sensor types and the SMU nodes are all refreshed
        // while every lock is held.
        RefreshThreadRegisters();
        for (const auto& [k, die] : dies.children) {
            (void)k;
            if (die->temperatureSensor) {
                die->temperatureSensor->Update(kernel);
            }
        }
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
    // The bus clock is updated after the locks are released at the end of the block above.
    UpdateBusClock();
}
