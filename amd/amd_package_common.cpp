#include "amd/amd_package_common.h"

#include "model/core_sensors.h"
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/bus_frequency_sensor.h"
#include "model/cpu_properties.h"
#include "model/sensor_pass.h"
#include "model/system_bus_provider.h"
#include "model/utilization_sensors.h"
#include "platform/affinity_helper.h"

void AddCoreLoadAndClockSensors(CpuPackage& package, const CoreList& cores,
                                const std::shared_ptr<SystemBusProvider>& busProvider) {
    package.AddInfoField(std::make_shared<CpuPackageUtilizationSensor>(&package));
    for (size_t position = 0; position < cores.size(); ++position) {
        const int c = static_cast<int>(position);
        const auto& first = cores[position]->children.begin()->second;
        for (const auto& [t, thread] : cores[position]->children) {
            (void)t;
            if (thread == first && thread->provider) {
                thread->ratioSensor = std::make_shared<CoreRatioSensor>(c, thread->provider);
                thread->frequencySensor = std::make_shared<CoreFrequencySensor>(c, thread->provider, busProvider);
                package.AddInfoField(thread->ratioSensor);
                package.AddInfoField(thread->frequencySensor);
            } else if (thread != first) {
                thread->ratioSensor = first->ratioSensor;
                thread->frequencySensor = first->frequencySensor;
            }
            package.AddInfoField(std::make_shared<CpuThreadUtilizationSensor>(thread, c));
        }
    }
}

void AddIdentificationProperties(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& p) {
    package.AddProperty(std::make_shared<CpuCpuidProperty>(p));
    if (!p->GetName().empty()) {
        package.AddProperty(std::make_shared<CpuNameProperty>(p));
    }
    if (!p->GetCodename().empty()) {
        package.AddProperty(std::make_shared<CpuCodenameProperty>(p));
    }
    if (!p->GetRevision().empty()) {
        package.AddProperty(std::make_shared<CpuRevisionProperty>(p));
    }
    if (p->GetLithography() > 0) {
        package.AddProperty(std::make_shared<CpuLithographyProperty>(p));
    }
    if (!p->GetPlatform().empty()) {
        package.AddProperty(std::make_shared<CpuPlatformProperty>(p));
    }
    if (p->GetTdp() > 0) {
        package.AddProperty(std::make_shared<CpuTdpProperty>(p));
    }
}

std::shared_ptr<CpuHardwareProvider> FirstThreadProvider(const Block<Thread>& core) {
    if (core.children.empty() || !core.children.begin()->second) {
        return nullptr;
    }
    return core.children.begin()->second->provider;
}

std::shared_ptr<SystemBusProvider> AddBasicPackageSensors(CpuPackage& package, const CoreList& cores,
                                                          IKernelMode* kernel) {
    const auto first = cores.empty() ? nullptr : FirstThreadProvider(*cores.front());
    auto busProvider = std::make_shared<SystemBusProvider>(false, true, kernel);
    busProvider->Update(first);
    package.AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
    AddCoreLoadAndClockSensors(package, cores, busProvider);
    if (first) {
        AddIdentificationProperties(package, first);
    }
    return busProvider;
}

void BuildSingleThreadCores(const std::vector<CThreadIndex::CThreadInfo>& records, AffinityHelper& affinity,
                            CoreList& cores, const std::function<std::shared_ptr<CpuHardwareProvider>()>& newProvider) {
    for (const CThreadIndex::CThreadInfo& record : records) {
        affinity.SetAffinity(record.cpu);
        auto core = std::make_shared<Block<Thread>>();
        Thread& thread = core->GetOrCreateChild(0);
        auto provider = newProvider();
        if (provider && provider->Initialize()) {
            thread.provider = provider;
        }
        thread.info = record;
        cores.push_back(core);
    }
}
