/*
 * Implements the common part of a processor package: one-time set-up, load and clock aggregates
 * over the cores, and the refresh sequence for packages whose sensors read cached registers. A
 * refresh first stores the thread loads. Then, under two hardware locks, it pins the calling
 * thread to each logical processor to refresh that processor's register cache before the sensors
 * read it. Finally the bus provider measures with the first thread's provider. One package can
 * sample loads into a shared sampler for the other packages.
 */
#include "model/cpu_package.h"

#include "model/cpu_hardware_provider.h"
#include "model/sensor_pass.h"
#include "model/system_bus_provider.h"
#include "platform/hardware_lock.h"

// Without a shared topology walk, the package builds its own index from the kernel and the legacy
// flag.
CpuPackage::CpuPackage(uintptr_t source, std::string name, const CpuIdentification* cpuId,
                       bool legacyTopology, IKernelMode* kernel, std::shared_ptr<CThreadIndex> topology)
    : Device(DeviceType::CPU, std::move(name)),
      kernel(kernel),
      sysInfo(std::make_shared<CSysInfo>()),
      cpuId(cpuId),
      source(source),
      threadIndex(topology ? std::move(topology) : std::make_shared<CThreadIndex>(kernel, legacyTopology)) {}

CpuPackage::~CpuPackage() = default;

bool CpuPackage::Initialize() {
    // Repeated calls return at once, so topology and sensors are built only once.
    if (initialized) {
        return true;
    }
    // The lock is held until Initialize returns, covering topology, sensor creation and both first
    // readings.
    HardwareLock lock(LockKind::CpuidSdk, -1);
    BuildTopology();
    CreateSensors(kernel);
    // Loads are stored before the first Update, which refreshes every sensor.
    UpdateUtilization();
    Update(kernel);
    // Set only after the first Update, so UpdateBusClock does nothing during set-up.
    initialized = true;
    return true;
}

int64_t CpuPackage::GetUtilization() {
    return ardentis::AverageOf(cores, [](const auto& core) { return core->GetUtilization(); });
}

int64_t CpuPackage::GetFrequency() {
    return ardentis::MaximumOf(cores, [](const auto& core) { return core->GetFrequency(); });
}

int64_t CpuPackage::GetEffectiveFrequency() {
    return ardentis::MaximumOf(cores, [](const auto& core) { return core->GetEffectiveFrequency(); });
}

int64_t CpuPackage::GetRatio() {
    return ardentis::MaximumOf(cores, [](const auto& core) { return core->GetRatio(); });
}

void CpuPackage::ShareLoadSampler(std::shared_ptr<CSysInfo> sampler, bool samples) {
    // A null sampler is ignored, which keeps sysInfo non-null and keeps the old sampling flag.
    if (sampler) {
        sysInfo = std::move(sampler);
        samplesLoads = samples;
    }
}

void CpuPackage::UpdateUtilization() {
    // A package that does not sample reads the loads that the sampling package last stored in the
    // shared sampler.
    if (samplesLoads) {
        sysInfo->Update();
    }
    for (const auto& core : cores) {
        for (const auto& [key, thread] : core->children) {
            (void)key;
            // Empty thread slots are skipped; each load is looked up by the thread's processor
            // number.
            if (thread) {
                thread->utilization = static_cast<int64_t>(sysInfo->GetLoad(thread->info.cpu));
            }
        }
    }
}

void CpuPackage::RefreshThreadRegisters() {
    for (const auto& core : cores) {
        for (const auto& [key, thread] : core->children) {
            (void)key;
            if (thread && thread->provider) {
                // Pinning comes before the refresh because the provider's refresh expects the
                // caller to be running on that processor.
                affinity.SetAffinity(thread->info.cpu);
                thread->provider->RefreshRegisters();
            }
        }
    }
}

void CpuPackage::UpdateBusClock() {
    if (!initialized || !busProvider) {
        return;
    }
    // When there is no first thread, the bus provider still gets its update call, with an empty
    // provider.
    static const std::shared_ptr<CpuHardwareProvider> none;
    if (cores.empty() || cores.front()->children.empty()) {
        busProvider->Update(none);
        return;
    }
    // Uses the first thread, in map order, of the first core in the list.
    busProvider->Update(cores.front()->children.begin()->second->provider);
}

void CpuPackage::UpdateFromRegisters(IKernelMode* kernel) {
    UpdateUtilization();
    {
        // Both locks are released at the closing brace, so the bus clock update runs outside them.
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        RefreshThreadRegisters();
        // The sensors read the registers that were just refreshed, so this call must follow
        // RefreshThreadRegisters.
        UpdateSensors(*this,
                      {&InfoFieldType::Temperature, &InfoFieldType::Ratio, &InfoFieldType::Frequency,
                       &InfoFieldType::Voltage, &InfoFieldType::Utilization},
                      kernel);
    }
    // Runs after the sensors, so bus-based clock readings in this pass use the previous bus
    // measurement.
    UpdateBusClock();
}
