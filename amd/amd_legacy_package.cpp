/*
 * Builds and refreshes a package for AMD families 5 and 6. Each logical processor record filed
 * under the package number becomes a one-thread core with a provider chosen by family and model.
 * Each core then gets a placeholder temperature sensor shared by its threads. Update refreshes
 * utilization first, then thread registers and sensor fields under the CpuidSdk lock, then the bus
 * clock.
 */
#include "amd/amd_legacy_package.h"

#include "amd/amd_k5_cpu_hardware_provider.h"
#include "amd/amd_k6_cpu_hardware_provider.h"
#include "amd/amd_k7_cpu_hardware_provider.h"
#include "amd/amd_package_common.h"
#include "model/dummy_temperature_sensor.h"
#include "model/sensor_pass.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_access.h"

namespace {

// K5 up to model 5, K6 from model 6 on, K7.
std::shared_ptr<CpuHardwareProvider> NewProvider(const CpuIdentification& id, IKernelMode* kernel) {
    // Family 6 is tested first; family 5 splits at model 6, and any other family gets a null
    // provider.
    if (id.family == 6) {
        return std::make_shared<AmdK7CpuHardwareProvider>(id, kernel);
    }
    if (id.family == 5) {
        if (id.model < 6) {
            return std::make_shared<AmdK5CpuHardwareProvider>(id, kernel);
        }
        return std::make_shared<AmdK6CpuHardwareProvider>(id, kernel);
    }
    return nullptr;
}

}  // namespace

AmdLegacyPackage::AmdLegacyPackage(int packageNumber, const CpuIdentification* cpuId, bool legacyTopology,
                                   IKernelMode* kernel, std::shared_ptr<CThreadIndex> topology)
    : CpuPackage(static_cast<uintptr_t>(packageNumber), cpuId->brand, cpuId, legacyTopology,
                 ardentis::KernelOrProcess(kernel), std::move(topology)) {}

std::string AmdLegacyPackage::FormatName(const std::string& brand) {
    return brand;
}

// Every logical processor is a core of its own.
int AmdLegacyPackage::BuildTopology() {
    auto& packageMap = threadIndex->GetPackageMap();
    // The package number given to the constructor is the key. A package with no records ends up
    // with no cores, and the result is 0 either way.
    const auto records = packageMap.find(static_cast<int>(source));
    if (records != packageMap.end()) {
        BuildSingleThreadCores(records->second, affinity, cores, [this]() { return NewProvider(*cpuId, kernel); });
    }
    return 0;
}

// As the K8 package, with a placeholder temperature per core: these processors have no
// readable thermal sensor.
void AmdLegacyPackage::CreateSensors(IKernelMode*) {
    // The argument is unused; the member kernel is passed on, and the returned provider is kept in
    // busProvider.
    busProvider = AddK8StylePackageSensors(*this, affinity, cores, kernel);
    for (size_t c = 0; c < cores.size(); ++c) {
        // One sensor per core index, assigned to every thread in that core's children so they all
        // report the same placeholder.
        auto sensor = std::make_shared<DummyTemperatureSensor>(static_cast<int>(c));
        AddInfoField(sensor);
        for (const auto& [t, thread] : cores[c]->children) {
            (void)t;
            thread->temperatureSensor = sensor;
        }
    }
}

void AmdLegacyPackage::Update(IKernelMode* kernel) {
    UpdateUtilization();
    {
        // Held with no time limit across both the register refresh and the sensor update, so the
        // update reads the registers just refreshed; utilization and the bus clock run outside the
        // lock.
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        RefreshThreadRegisters();
        UpdateSensors(*this,
                      {&InfoFieldType::Ratio, &InfoFieldType::Frequency, &InfoFieldType::Voltage,
                      &InfoFieldType::Utilization},
                      kernel);
    }
    UpdateBusClock();
}
