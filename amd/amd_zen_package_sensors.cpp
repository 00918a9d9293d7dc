// The sensors and properties of a Zen package, created once at initialisation.
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_k17_system_bus_provider.h"
#include "amd/amd_package_common.h"
#include "amd/amd_zen_package.h"
#include "amd/amd_zen_properties.h"
#include "amd/amd_zen_temp_plan.h"
#include "amd/amd_zen_temp_sensors.h"
#include "model/bus_frequency_sensor.h"
#include "model/core_effective_frequency_sensor.h"
#include "model/core_sensors.h"
#include "model/cpu_properties.h"
#include "model/energy_status_sensor_power.h"
#include "model/utilization_sensors.h"
#include "platform/hardware_lock.h"

namespace {

// HWCR bit 24 (TscFreqSel): the time-stamp counter runs at the P0 clock.
constexpr uint32_t MSR_AMD_HWCR = 0xC0010015;
    constexpr uint64_t HWCR_TSC_FREQ_SEL = 1ull << 24;
// AMD's effective-clock counters.
constexpr uint32_t MSR_AMD_MPERF_RO = 0xC00000E7;
constexpr uint32_t MSR_AMD_APERF_RO = 0xC00000E8;
// The offset the CCD registers read above -49 degrees.
constexpr int64_t kCcdTemperatureOffset = 49000;

// Probes a property once and adds it when it answers.
template <typename P>
void AddWhenAvailable(Device& device, const std::shared_ptr<AmdK17CpuHardwareProvider>& provider) {
    // IsAvailable is called exactly once here. Its result goes to SetFlag, and only a property
    // that then reports IsValid is added to the device.
    auto property = std::make_shared<P>(provider);
    property->SetFlag(property->IsAvailable());
    if (property->IsValid()) {
        device.AddProperty(property);
    }
}

}  // namespace

// The three hardware locks are locals held through every creation step, taken in the order PCI,
// AtiI2c, RyzenMaster, with no time limit.
void AmdZenPackage::CreateSensors(IKernelMode*) {
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    HardwareLock smu(LockKind::AtiI2c, kNoTimeLimit);
    HardwareLock master(LockKind::RyzenMaster, kNoTimeLimit);
    // The PM tables must be read first: every UsablePmSensor call in the steps below looks its
    // table up by root bus, and without a table each core falls back to the register-based
    // sensors.
    ReadPmTables();
    // The bus provider must exist before the core sensors, because the frequency and
    // effective-frequency sensors keep a pointer to it.
    CreateBusProvider();
    CreateCoreSensors();
    CreateTemperatureSensors();
    CreatePowerSensors();
    AddProperties();
}

void AmdZenPackage::CreateBusProvider() {
    const auto p = cores.empty() ? nullptr : FirstProvider(*cores.front());
    uint64_t hwcr = 0;
    // Example: a first provider with base ratio above 0 whose HWCR has bit 24 set gets the generic
    // SystemBusProvider. No cores, a zero ratio, an unreadable MSR or a clear bit all select
    // AmdK17SystemBusProvider instead.
    if (p && p->GetBaseRatio() > 0 && p->GetMsr(MSR_AMD_HWCR, hwcr) && (hwcr & HWCR_TSC_FREQ_SEL) != 0) {
        busProvider = std::make_shared<SystemBusProvider>(true, false, kernel);
    } else {
        busProvider = std::make_shared<AmdK17SystemBusProvider>(kernel);
    }
    // Update runs even when the package has no cores and p is null.
    busProvider->Update(p);
    AddInfoField(std::make_shared<BusFrequencySensor>(busProvider));
}

void AmdZenPackage::CreateCoreSensors() {
    AddInfoField(std::make_shared<CpuPackageUtilizationSensor>(this));
    for (size_t position = 0; position < cores.size(); ++position) {
        const int c = static_cast<int>(position);
        const auto& core = cores[position];
        // Each core is expected to hold at least one thread here. The first thread in map order
        // owns the core's ratio, frequency and voltage sensors.
        const auto& first = core->children.begin()->second;
        for (const auto& [t, thread] : core->children) {
            // Pins to the thread's logical CPU before that thread's sensors are built and started.
            affinity.SetAffinity(thread->info.cpu);
            const auto p = std::dynamic_pointer_cast<AmdK17CpuHardwareProvider>(thread->provider);
            // Sibling threads copy whatever the first thread holds. Both pointers stay empty when
            // the first thread has no K17 provider.
            if (t == core->children.begin()->first) {
                if (p) {
                    thread->ratioSensor = std::make_shared<CoreRatioSensor>(c, p);
                    thread->frequencySensor = std::make_shared<CoreFrequencySensor>(c, p, busProvider);
                    AddInfoField(thread->ratioSensor);
                    AddInfoField(thread->frequencySensor);
                    // The PM-table voltage wins. CoreVoltageSensor is used when the bus has no
                    // table, or when the core's entry is out of range or reads 0.
                    std::shared_ptr<TypedSensor> voltage = UsablePmSensor(PmQuantity::Voltage, c, *p);
                    if (!voltage) {
                        voltage = std::make_shared<CoreVoltageSensor>(c, p);
                    }
                    AddInfoField(voltage);
                }
            } else {
                thread->ratioSensor = first->ratioSensor;
                thread->frequencySensor = first->frequencySensor;
            }
            // Every thread gets a utilization sensor, with or without a K17 provider.
            AddInfoField(std::make_shared<CpuThreadUtilizationSensor>(thread, c));
            if (p) {
                auto effective = std::make_shared<CoreEffectiveFrequencySensor>(c, t, p, busProvider,
                                                                                MSR_AMD_MPERF_RO, MSR_AMD_APERF_RO);
                // The effective-frequency sensor is kept only when Start succeeds. Otherwise the
                // thread's field stays unset and nothing is listed.
                if (effective->Start()) {
                    thread->effectiveFrequencySensor = effective;
                    AddInfoField(effective);
                }
            }
        }
    }
}

void AmdZenPackage::CreateTemperatureSensors() {
    // Three paths: a die that is its own node goes straight to node sensors. Otherwise the CCD
    // registers are tried, and node sensors are used only when no temperature field results.
    if (DieIsNode(*cpuId)) {
        CreateNodeTemperatureSensors();
    } else if (!CreateCcdTemperatureSensors()) {
        CreateNodeTemperatureSensors();
    } else {
        // Beside the CCDs, the package's own temperature, in no CCD.
        const auto withCores = CcdsWithCores();
        // The loop is bounded by both counts. Example: two nodes but one CCD with cores give one
        // package sensor.
        for (size_t k = 0; k < nodes.size() && k < withCores.size(); ++k) {
            if (auto node = SmuNodeOf(*withCores[k])) {
                AddInfoField(std::make_shared<AmdZenTctlTempSensor>(node, true, AmdZenTctlTempSensor::kNoNode, 0));
            }
        }
    }
    // Must run last, because it copies each CCD's temperatureSensor set by the steps above into
    // the threads.
    CreateCoreTemperatureSensors();
}

// One Tdie (and, where Tctl runs above it, one Tctl) per node. Node k is reached through the
// k-th CCD that holds cores, never through a CCD number without cores.
void AmdZenPackage::CreateNodeTemperatureSensors() {
    // Example: a family 17h part whose brand contains "1800X" gets 20000. Each node then has a die
    // sensor built with 20000, plus a second, control sensor built with 0 and stored as the CCD's
    // secondary. With offset 0, only the die sensor exists.
    const int64_t offset = ZenTctlOffset(*cpuId);
    const auto withCores = CcdsWithCores();
    for (size_t k = 0; k < nodes.size() && k < withCores.size(); ++k) {
        auto node = SmuNodeOf(*withCores[k]);
        if (!node) {
            continue;
        }
        // The number is the position among CCDs with cores, not a hardware CCD number.
        const auto number = static_cast<uint8_t>(k);
        auto die = std::make_shared<AmdZenTctlTempSensor>(node, true, number, offset);
        AddInfoField(die);
        withCores[k]->temperatureSensor = die;
        if (offset != 0) {
            auto control = std::make_shared<AmdZenTctlTempSensor>(node, false, number, 0);
            AddInfoField(control);
            withCores[k]->secondaryTemperatureSensor = control;
        }
    }
}

// The CCD registers are tried slot by slot; each one that reads valid goes to the next CCD
// with cores in CCD order, so a CCD number missing from the package (a CCD fused off in the
// middle) takes no sensor, and the sensor's name keeps the hardware slot.
bool AmdZenPackage::CreateCcdTemperatureSensors() {
    const CcdSensorPlan plan = LookupCcdSensorPlan(cpuId->family, cpuId->model);
    const auto withCores = CcdsWithCores();
    size_t found = 0;
    // The slot advances on every try, but found advances only on a valid read. Example: 8 slots
    // and 2 CCDs with cores; slots 0 and 2 read valid, slot 1 does not. CCD 0 takes slot 0, CCD 1
    // takes slot 2, and the loop stops there.
    for (uint32_t slot = 0; slot < plan.slots && found < withCores.size(); ++slot) {
        auto node = SmuNodeOf(*withCores[found]);
        if (!node) {
            // A CCD without an SMU node ends the search, so it and every later CCD keep no CCD
            // sensor.
            break;
        }
        auto sensor = std::make_shared<AmdZenDieTempSensor>(node, static_cast<uint8_t>(slot), plan.registerBase,
                                                            kCcdTemperatureOffset);
        sensor->Probe(kernel);
        if (sensor->IsValidAtCreation()) {
            withCores[found]->temperatureSensor = sensor;
            AddInfoField(sensor);
            ++found;
        }
    }
    // Counts every temperature field already on the package, not only those this loop added.
    return !GetInfoFields(InfoFieldType::Temperature).empty();
}

void AmdZenPackage::CreateCoreTemperatureSensors() {
    for (size_t position = 0; position < cores.size(); ++position) {
        const auto& core = cores[position];
        const auto p = FirstProvider(*core);
        std::shared_ptr<TypedSensor> pm =
            p ? UsablePmSensor(PmQuantity::Temperature, static_cast<int>(position), *p) : nullptr;
        // The cast yields null both when no PM sensor was usable and when the result is not a
        // temperature sensor. Only then do the threads fall back to their CCD's sensor.
        if (auto temperature = std::dynamic_pointer_cast<SensorTemperature>(pm)) {
            AddInfoField(temperature);
            for (const auto& [t, thread] : core->children) {
                (void)t;
                thread->temperatureSensor = temperature;
            }
            continue;
        }
        for (const auto& [t, thread] : core->children) {
            (void)t;
            // Threads are matched to CCDs by their die location. A thread whose die has no CCD
            // entry keeps no temperature sensor, and a CCD without a sensor hands over an empty
            // pointer.
            const auto ccd = ccds.children.find(thread->info.location.die);
            if (ccd != ccds.children.end()) {
                thread->temperatureSensor = ccd->second->temperatureSensor;
            }
        }
    }
}

void AmdZenPackage::CreatePowerSensors() {
    const auto first = cores.empty() ? nullptr : FirstProvider(*cores.front());
    uint64_t unit = 0;
    // Without a readable RAPL power-unit MSR on the first core, neither the package nor any core
    // gets a power sensor.
    if (!first || !first->GetMsr(MSR_AMD_RAPL_POWER_UNIT, unit)) {
        return;
    }
    auto package = std::make_shared<EnergyStatusSensorPower>(MSR_AMD_PKG_ENERGY_STATUS, first, GetPackageNumber());
    package->Initialize(kernel);
    if (package->IsValid()) {
        packagePowerSensor = package;
        AddInfoField(package);
    }
    // Positions here index GetZenCores(), not cores, and name each sensor by that position.
    const auto zenCores = GetZenCores();
    for (size_t position = 0; position < zenCores.size(); ++position) {
        const int c = static_cast<int>(position);
        const auto p = FirstProvider(*zenCores[position]);
        if (!p) {
            continue;
        }
        // A PM-table power entry is preferred. The core's energy-status MSR sensor is the
        // fallback.
        std::shared_ptr<TypedSensor> power = UsablePmSensor(PmQuantity::Power, c, *p);
        if (!power) {
            auto energy = std::make_shared<EnergyStatusSensorPower>(MSR_AMD_CORE_ENERGY_STATUS, p, c);
            energy->Initialize(kernel);
            power = energy;
        }
        if (power->IsValid()) {
            // A core that already has a power sensor keeps it, but the new one is still listed as
            // a field.
            if (!zenCores[position]->powerSensor) {
                zenCores[position]->powerSensor = power;
            }
            AddInfoField(power);
        }
    }
}

void AmdZenPackage::AddProperties() {
    // Every property is read through the first thread's provider of the first core. A package
    // without one gets no properties.
    const auto p = cores.empty() ? nullptr : FirstProvider(*cores.front());
    if (!p) {
        return;
    }
    AddIdentificationProperties(*this, p);
    AddWhenAvailable<AmdZenTjMaxProperty>(*this, p);
    // The default multiplier is added only when a base ratio is known, while the probed properties
    // decide for themselves through AddWhenAvailable.
    if (p->GetBaseRatio() > 0) {
        AddProperty(std::make_shared<CpuDefaultClockRatioProperty>(p));
    }
    AddWhenAvailable<AmdCpuZenTurboClockRatioProperty>(*this, p);
    AddWhenAvailable<AmdCpuZenCompactTurboClockRatioProperty>(*this, p);
}
