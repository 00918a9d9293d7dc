/*
 * Builds the sensors and properties that AMD packages share, from a list of cores whose threads
 * may each hold a register provider. AddCoreSensors pins to each thread's logical processor while
 * it works. It gives the first thread of every core the multiplier, clock and voltage sensors,
 * lets the core's other threads share those objects, and adds a load sensor per thread. The
 * identification helpers query one provider and add a property only for values it reports.
 * BuildSingleThreadCores produces the core list that older packages feed in, one single-thread
 * core per logical processor.
 */
#include "amd/amd_package_common.h"

#include "amd/amd_legacy_registers.h"
#include "model/bus_frequency_sensor.h"
#include "model/core_effective_frequency_sensor.h"
#include "model/core_sensors.h"
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/cpu_properties.h"
#include "model/system_bus_provider.h"
#include "model/utilization_sensors.h"
#include "platform/affinity_helper.h"

namespace {

// The read-only copies of the effective-clock counters where the provider caches them, else
// the architectural ones.
std::shared_ptr<CoreEffectiveFrequencySensor> NewEffectiveClock(const Thread& thread,
                                                                 const std::shared_ptr<SystemBusProvider>& bus) {
    const auto& p = thread.provider;
    uint64_t unused = 0;
    // The read-only pair is used only when both of its counters are cached; otherwise both
    // architectural counters are used, so the two counters always come from the same pair.
    const bool readOnly = p->GetMsr(amd::kMsrMperfReadOnly, unused) && p->GetMsr(amd::kMsrAperfReadOnly, unused);
    return std::make_shared<CoreEffectiveFrequencySensor>(
        thread.info.location.core, thread.info.location.thread, p, bus,
        readOnly ? amd::kMsrMperfReadOnly : amd::kMsrMperf, readOnly ? amd::kMsrAperfReadOnly : amd::kMsrAperf);
}

}  // namespace

void AddCoreSensors(CpuPackage& package, AffinityHelper& affinity, const CoreList& cores,
                    const std::shared_ptr<SystemBusProvider>& busProvider, CoreVoltage voltage,
                    bool effectiveClock) {
    package.AddInfoField(std::make_shared<CpuPackageUtilizationSensor>(&package));
    // A core's position in the list, not a hardware id, numbers its sensors: the third core gets
    // index 2.
    for (size_t position = 0; position < cores.size(); ++position) {
        const int c = static_cast<int>(position);
        // Every core must hold at least one thread, since the first entry of its ordered children
        // map is taken without a check; that entry, the one with the smallest key, owns the core's
        // sensors.
        const auto& first = cores[position]->children.begin()->second;
        for (const auto& [t, thread] : cores[position]->children) {
            (void)t;
            // Pinning comes first, so the provider calls below, such as the voltage query and
            // starting the effective clock, run on this thread's processor.
            affinity.SetAffinity(thread->info.cpu);
            const auto& p = thread->provider;
            // A first thread without a provider gets no core sensors, and the core's other threads
            // then copy its empty sensor pointers.
            if (thread == first && p) {
                thread->ratioSensor = std::make_shared<CoreRatioSensor>(c, p);
                thread->frequencySensor = std::make_shared<CoreFrequencySensor>(c, p, busProvider);
                package.AddInfoField(thread->ratioSensor);
                package.AddInfoField(thread->frequencySensor);
                // With WhenKnown, only a voltage above 0 at creation time adds the sensor; a core
                // that reads 0 now never gets one.
                if (voltage == CoreVoltage::Always || p->GetCoreVoltage() > 0) {
                    package.AddInfoField(std::make_shared<CoreVoltageSensor>(c, p));
                }
            } else if (thread != first) {
                // Siblings share the first thread's objects, and only the first thread added them
                // to the package, so each core's multiplier and clock appear once.
                thread->ratioSensor = first->ratioSensor;
                thread->frequencySensor = first->frequencySensor;
            }
            package.AddInfoField(std::make_shared<CpuThreadUtilizationSensor>(thread, c));
            if (effectiveClock && p) {
                auto effective = NewEffectiveClock(*thread, busProvider);
                // The effective clock is kept only when Start succeeds; a thread whose counters
                // cannot start simply has no such sensor.
                if (effective->Start()) {
                    thread->effectiveFrequencySensor = effective;
                    package.AddInfoField(effective);
                }
            }
        }
    }
}

void AddIdentificationProperties(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& p) {
    package.AddProperty(std::make_shared<CpuCpuidProperty>(p));
    // Each property is added only when the provider reports a non-empty text or a positive number,
    // so unknown values leave no empty entries.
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

void AddDefaultRatioProperty(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& p) {
    if (p->GetBaseRatio() > 0) {
        package.AddProperty(std::make_shared<CpuDefaultClockRatioProperty>(p));
    }
}

std::shared_ptr<CpuHardwareProvider> FirstThreadProvider(const Block<Thread>& core) {
    // Both an empty core and a null first thread give a null provider, so callers can test the
    // result instead of dereferencing.
    if (core.children.empty() || !core.children.begin()->second) {
        return nullptr;
    }
    return core.children.begin()->second->provider;
}

std::shared_ptr<CpuHardwareProvider> FirstCoreProvider(const CoreList& cores) {
    return cores.empty() ? nullptr : FirstThreadProvider(*cores.front());
}

std::shared_ptr<SystemBusProvider> AddK8StylePackageSensors(CpuPackage& package, AffinityHelper& affinity,
                                                            const CoreList& cores, IKernelMode* kernel) {
    const auto first = FirstCoreProvider(cores);
    auto busProvider = std::make_shared<SystemBusProvider>(false, true, kernel);
    // The provider passed is that of the first core, or null when there are no cores; the bus
    // sensor is added either way.
    busProvider->Update(first);
    package.AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
    // These packages report voltage only where it is known at creation, and they have no effective
    // clock.
    AddCoreSensors(package, affinity, cores, busProvider, CoreVoltage::WhenKnown, false);
    // Identification and the default multiplier need a provider; without one the package keeps
    // only its bus and core sensors.
    if (first) {
        AddIdentificationProperties(package, first);
        AddDefaultRatioProperty(package, first);
    }
    return busProvider;
}

void BuildSingleThreadCores(const std::vector<CThreadIndex::CThreadInfo>& records, AffinityHelper& affinity,
                            CoreList& cores, const std::function<std::shared_ptr<CpuHardwareProvider>()>& newProvider) {
    for (const CThreadIndex::CThreadInfo& record : records) {
        // Affinity is set before the provider is made and initialised, so Initialize runs on the
        // record's own processor.
        affinity.SetAffinity(record.cpu);
        auto core = std::make_shared<Block<Thread>>();
        Thread& thread = core->GetOrCreateChild(0);
        auto provider = newProvider();
        // A provider that is null or fails Initialize is dropped, but the core and its thread are
        // still added, which keeps one core per record.
        if (provider && provider->Initialize()) {
            thread.provider = provider;
        }
        thread.info = record;
        cores.push_back(core);
    }
}
