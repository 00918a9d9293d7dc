/*
 * Builds a package of the generic system from its entry in the shared thread index. BuildTopology
 * groups that entry's processor records into cores by core number and gives each thread a provider
 * created while pinned to its processor. CreateSensors then adds the bus clock sensor and takes
 * properties from the first core's first thread, and Update refreshes from the registers.
 */
#include "model/generic_cpu_package.h"

#include "model/bus_frequency_sensor.h"
#include "model/core_order.h"
#include "model/cpu_properties.h"
#include "model/generic_cpu_hardware_provider.h"
#include "model/sensor_pass.h"
#include "model/system_bus_provider.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_access.h"

#include <iterator>
#include <map>
#include <set>

GenericCpuPackage::GenericCpuPackage(int position, const CpuIdentification* cpuId, IKernelMode* kernel,
                                     std::shared_ptr<CThreadIndex> topology)
    : CpuPackage(static_cast<uintptr_t>(position), cpuId->brand, cpuId, false, ardentis::KernelOrProcess(kernel),
                 std::move(topology)) {}

std::string GenericCpuPackage::FormatName(const std::string& brand) {
    return brand;
}

int GenericCpuPackage::BuildTopology() {
    const auto& packageMap = threadIndex->GetPackageMap();
    // A source past the end of the package map yields no cores, but the method still returns 0.
    if (source >= packageMap.size()) {
        return 0;
    }
    // The source picks the map's nth entry in key order, not the entry whose key equals it.
    const auto& records = std::next(packageMap.begin(), static_cast<std::ptrdiff_t>(source))->second;
    std::map<int, std::shared_ptr<Block<Thread>>> coresByNumber;
    const bool offline = threadIndex->HasOfflineProcessors();
    std::set<const Block<Thread>*> listed;
    for (const auto& record : records) {
        // Pinning comes before the provider is made and initialized, so its registers come from
        // this record's processor.
        affinity.SetAffinity(record.cpu);
        auto provider = std::make_shared<GenericCpuHardwareProvider>(*cpuId, kernel);
        auto& core = coresByNumber[record.location.core];
        const bool newCore = !core;
        if (newCore) {
            core = std::make_shared<Block<Thread>>();
        }
        Thread& thread = core->GetOrCreateChild(record.location.thread);
        // A provider that fails Initialize is not attached, which leaves the thread without one.
        if (provider->Initialize()) {
            thread.provider = provider;
        }
        thread.info = record;
        // A core is listed once, when its first thread turns up; when processors are offline,
        // when its first online thread does (its thread 0 may be one of them). Otherwise a
        // core whose first thread never turns up is left out.
        const bool standsForCore = record.location.thread == 0 || (offline && newCore);
        // The set keeps a core from being listed twice, for example when offline processors let a
        // later thread 0 follow the thread that listed it.
        if (standsForCore && listed.insert(core.get()).second) {
            cores.push_back(core);
        }
    }
    if (offline) {
        SortCoresByLocation(cores);
    }
    return 0;
}

void GenericCpuPackage::CreateSensors(IKernelMode*) {
    // The PCI lock is held with no time limit until the function returns.
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    busProvider = std::make_shared<SystemBusProvider>(false, true, kernel);
    busProvider->Update({});
    AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
    if (cores.empty() || cores.front()->children.empty()) {
        return;
    }
    const auto& provider = cores.front()->children.begin()->second->provider;
    if (!provider) {
        return;
    }
    AddProperty(std::make_shared<CpuCpuidProperty>(provider));
    if (!provider->GetName().empty()) {
        AddProperty(std::make_shared<CpuNameProperty>(provider));
    }
}

void GenericCpuPackage::Update(IKernelMode* kernel) {
    UpdateFromRegisters(kernel);
}
