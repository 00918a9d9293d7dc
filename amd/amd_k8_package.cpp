#include "amd/amd_k8_package.h"

#include "amd/amd_k8_cpu_hardware_provider.h"
#include "amd/amd_package_common.h"
#include "model/sensor_pass.h"
#include "platform/hardware_lock.h"

namespace {

constexpr int kNoTimeLimit = -1;

}  // namespace

// Every logical processor is a core of its own.
int AmdK8Package::BuildTopology() {
    if (auto* records = PackageRecords()) {
        BuildSingleThreadCores(*records, affinity, cores, [this]() -> std::shared_ptr<CpuHardwareProvider> {
            if (nodes.empty()) {
                return nullptr;
            }
            return std::make_shared<AmdK8CpuHardwareProvider>(*cpuId, nodes.front(), kernel);
        });
    }
    return 0;
}

// Bus clock, loads, multipliers, clocks and names; the K8 temperatures come with the K8 model.
void AmdK8Package::CreateSensors(IKernelMode*) {
    busProvider = AddBasicPackageSensors(*this, cores, kernel);
}

void AmdK8Package::Update(IKernelMode* kernel) {
    UpdateUtilization();
    {
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        RefreshThreadRegisters();
        UpdateSensors(*this,
                      {&InfoFieldType::Temperature, &InfoFieldType::Ratio, &InfoFieldType::Frequency,
                      &InfoFieldType::Voltage, &InfoFieldType::Utilization},
                      kernel);
    }
    UpdateBusClock();
}
