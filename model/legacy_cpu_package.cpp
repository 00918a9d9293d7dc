/*
 * Builds and refreshes one processor package from the engine that all packages share.
 * BuildTopology groups this package's thread records into cores. CreateSensors then visits every
 * thread, pinning to it and giving it a provider, and adds temperature, multiplier, clock,
 * voltage, energy, load and effective-clock sensors, followed by the package properties. Update
 * runs the engine pass only in the source 0 package, refreshes every thread's registers, then
 * updates the sensors by category. Update relies on busProvider, which CreateSensors creates, and
 * both walk the cores that BuildTopology fills.
 */
#include "model/legacy_cpu_package.h"

#include "engine/ardentis.h"
#include "model/bus_frequency_sensor.h"
#include "model/core_effective_frequency_sensor.h"
#include "model/core_order.h"
#include "model/core_sensors.h"
#include "model/cpu_properties.h"
#include "model/energy_status_sensor_power.h"
#include "model/legacy_cpu_hardware_provider.h"
#include "model/legacy_sensors.h"
#include "model/sensor_pass.h"
#include "model/utilization_sensors.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_access.h"

namespace {

// Family 6, for example, takes the legacy topology; family 15 and above do not.
constexpr uint16_t kFirstNonLegacyFamily = 15;

// Package, cores, graphics, memory.
constexpr uint32_t kEnergyRegisters[] = {MSR_PKG_ENERGY_STATUS, MSR_PP0_ENERGY_STATUS, MSR_PP1_ENERGY_STATUS,
                                         MSR_DRAM_ENERGY_STATUS};

}  // namespace

bool LegacyCpuPackage::UsesLegacyTopology(const CpuIdentification& cpuId) {
    return cpuId.family < kFirstNonLegacyFamily;
}

LegacyCpuPackage::LegacyCpuPackage(int position, int packageNumber, const CpuIdentification* cpuId,
                                   CArdentis* engine, IKernelMode* kernel)
    : CpuPackage(static_cast<uintptr_t>(position), cpuId->brand, cpuId, UsesLegacyTopology(*cpuId),
                 ardentis::KernelOrProcess(kernel), engine->GetSharedTopologyIndex()),
      engine(engine),
      packageNumber(packageNumber),
      msrReadable(ardentis::IsProcessMsrReadable) {}

// The CPUID brand string is shown unchanged.
std::string LegacyCpuPackage::FormatName(const std::string& brand) {
    return brand;
}

int LegacyCpuPackage::BuildTopology() {
    // The engine is initialised before its topology is asked for; the result code is ignored here.
    engine->Initialize();
    // A core is listed with its first thread. When processors are offline, a core whose
    // first thread is one of them is listed with its first online thread instead; otherwise a
    // core without a first thread is left out.
    const CThreadIndex* index = engine->GetTopologyIndex();
    // When the engine has no topology index, offline stays false, and cores lacking thread 0 are
    // dropped.
    const bool offline = index != nullptr && index->HasOfflineProcessors();
    for (const CoreMap::value_type* entry : engine->GetCoresOfPackage(packageNumber)) {
        const auto& records = entry->second;
        auto core = std::make_shared<Block<Thread>>();
        for (const auto& record : records) {
            core->GetOrCreateChild(record.location.thread).info = record;
        }
        // With no processor offline, a core whose records hold only thread 1 is dropped. With any
        // processor offline, every core with at least one record is kept.
        if (!core->children.empty() && (core->children.count(0) != 0 || offline)) {
            cores.push_back(core);
        }
    }
    if (offline) {
        // The engine's core order is kept unless processors are offline.
        SortCoresByLocation(cores);
    }
    // Returns 0 even when no core was found.
    return 0;
}

void LegacyCpuPackage::CreateSensors(IKernelMode* kernel) {
    // Both locks are held until CreateSensors returns, covering every provider and sensor created
    // below.
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    HardwareLock smu(LockKind::AtiI2c, kNoTimeLimit);
    // Built with the package's own kernel member rather than the argument. It is updated once at
    // once, so a bus clock is known before the clock sensors are made.
    busProvider = std::make_shared<LegacySystemBusProvider>(engine, this->kernel);
    busProvider->Update({});
    AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
    AddInfoField(std::make_shared<CpuPackageUtilizationSensor>(this));

    for (size_t position = 0; position < cores.size(); ++position) {
        const int c = static_cast<int>(position);
        const auto& core = cores[position];
        // The first child stands for the core: it owns the core's temperature, multiplier and
        // clock sensors, and the other threads share them.
        const auto& first = core->children.begin()->second;
        for (const auto& [t, thread] : core->children) {
            // n is the engine's thread index for this operating-system processor; the provider and
            // the engine sensors are keyed by it.
            const int n = engine->IndexOfProcessor(thread->info.cpu);
            const bool standsForCore = thread == first;
            affinity.SetAffinity(thread->info.cpu);
            auto provider = std::make_shared<LegacyCpuHardwareProvider>(*cpuId, n, engine, this->kernel);
            provider->SetMsrReadableTest(msrReadable);
            // The result is ignored: the thread keeps its provider even when the engine fails to
            // initialise.
            provider->Initialize();
            thread->provider = provider;

            // Energy sensors come only from the first thread of a core whose location number is 0,
            // and only when the engine reads power for it and supports effective clocks.
            if (thread->info.location.core == 0 && standsForCore && engine->IsPowerReadingSupported(n) &&
                engine->SupportsEffectiveClock()) {
                AddEnergySensors(provider, kernel);
            }
            if (standsForCore) {
                auto temperature = std::make_shared<LegacyCoreThermalSensor>(c, n, engine);
                InsertInfoField(position, temperature);
                thread->temperatureSensor = temperature;
                thread->ratioSensor = std::make_shared<CoreRatioSensor>(c, provider);
                thread->frequencySensor = std::make_shared<CoreFrequencySensor>(c, provider, busProvider);
                AddInfoField(thread->ratioSensor);
                AddInfoField(thread->frequencySensor);
                // A voltage sensor is added only when the engine reports a voltage above 0 at
                // setup.
                if (engine->GetVoltage(n) > 0.0f) {
                    AddInfoField(std::make_shared<CoreVoltageSensor>(c, provider));
                }
            } else {
                // The other threads share the first thread's sensor objects, so each core's
                // sensors enter the field list only once.
                thread->temperatureSensor = first->temperatureSensor;
                thread->ratioSensor = first->ratioSensor;
                thread->frequencySensor = first->frequencySensor;
            }
            // Every thread gets its own load sensor, labelled with the core's position c.
            AddInfoField(std::make_shared<CpuThreadUtilizationSensor>(thread, c));
            if (engine->SupportsEffectiveClock()) {
                // Unlike the per-core sensors, this sensor is keyed by the core's location number
                // and the thread number t, not by the position. It counts with the fixed counters
                // IA32_FIXED_CTR2 and IA32_FIXED_CTR1.
                auto effective = std::make_shared<CoreEffectiveFrequencySensor>(
                    thread->info.location.core, t, provider, busProvider, IA32_FIXED_CTR2, IA32_FIXED_CTR1);
                // Kept only when Start succeeds; otherwise the thread has no effective-clock
                // sensor.
                if (effective->Start()) {
                    thread->effectiveFrequencySensor = effective;
                    AddInfoField(effective);
                }
            }
        }
    }
    // Properties are added after every provider has been initialised.
    AddProperties();
}

void LegacyCpuPackage::AddEnergySensors(const std::shared_ptr<CpuHardwareProvider>& provider, IKernelMode* kernel) {
    for (const uint32_t msr : kEnergyRegisters) {
        // The package's source is passed to every energy sensor as an int.
        auto sensor = std::make_shared<EnergyStatusSensorPower>(msr, provider, static_cast<int>(source));
        sensor->Initialize(kernel);
        // A register that does not come out valid is left out, so a package may show fewer than
        // the four energy sensors.
        if (sensor->IsValid()) {
            AddInfoField(sensor);
        }
    }
}

void LegacyCpuPackage::AddProperties() {
    // With no cores, or an empty first core, the package gets no properties.
    if (cores.empty() || cores.front()->children.empty()) {
        return;
    }
    const auto& first = cores.front()->children.begin()->second;
    const auto& provider = first->provider;
    const int n = engine->IndexOfProcessor(first->info.cpu);
    AddProperty(std::make_shared<CpuCpuidProperty>(provider));
    // Each property is added only when the first thread's provider has a value for it: non-empty
    // text, or a number above 0.
    if (!provider->GetName().empty()) {
        AddProperty(std::make_shared<CpuNameProperty>(provider));
    }
    if (!provider->GetCodename().empty()) {
        AddProperty(std::make_shared<CpuCodenameProperty>(provider));
    }
    if (!provider->GetRevision().empty()) {
        AddProperty(std::make_shared<CpuRevisionProperty>(provider));
    }
    if (provider->GetLithography() > 0) {
        AddProperty(std::make_shared<CpuLithographyProperty>(provider));
    }
    if (!provider->GetPlatform().empty()) {
        AddProperty(std::make_shared<CpuPlatformProperty>(provider));
    }
    if (provider->GetTdp() > 0) {
        AddProperty(std::make_shared<CpuTdpProperty>(provider));
    }
    // The thermal limits are asked for engine thread 0, not n. Exactly one of TCaseMax or TjMax is
    // shown, depending on which one the engine reports.
    if (engine->HasDigitalThermalSensor(0) && engine->GetTjMax(0) != 0) {
        if (engine->ReportsTCase()) {
            AddProperty(std::make_shared<LegacyTCaseMaxProperty>(n, engine));
        } else {
            AddProperty(std::make_shared<LegacyTJunctionMaxProperty>(n, engine));
        }
    }
    if (provider->GetBaseRatio() > 0) {
        AddProperty(std::make_shared<CpuDefaultClockRatioProperty>(provider));
    }
    const ClockInfo clock = engine->GetClockInfo(n);
    // Turbo ratio 39 over default 34 adds the property; 34 over 34 does not.
    if (clock.turboMultiplier > clock.defaultMultiplier) {
        AddProperty(std::make_shared<LegacyCpuTurboClockRatioProperty>(n, engine));
    }
}

void LegacyCpuPackage::Update(IKernelMode* kernel) {
    UpdateUtilization();
    HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    HardwareLock smu(LockKind::AtiI2c, kNoTimeLimit);
    // One engine pass reads every processor of the machine: the first package runs it for
    // all of them, which the program updates in list order.
    if (source == 0) {
        engine->Refresh();
    }
    // The bus clock is measured after the engine pass and before the clock sensors read it.
    busProvider->Update({});
    for (const auto& core : cores) {
        for (const auto& [t, thread] : core->children) {
            (void)t;
            // Each thread is pinned in turn, so that its provider's refresh reads that processor.
            affinity.SetAffinity(thread->info.cpu);
            // A thread without a provider is skipped.
            if (thread->provider) {
                thread->provider->RefreshRegisters();
            }
        }
    }
    // Only these categories are updated, in this order. Miscellaneous fields, which include every
    // property, are not refreshed.
    UpdateSensors(*this,
                  {&InfoFieldType::Ratio, &InfoFieldType::Frequency, &InfoFieldType::Voltage,
                   &InfoFieldType::Temperature, &InfoFieldType::Power, &InfoFieldType::Utilization},
                  kernel);
    UpdateBusClock();
}
