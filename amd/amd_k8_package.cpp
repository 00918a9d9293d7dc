#include "amd/amd_k8_package.h"

#include "amd/amd_k8_cpu_hardware_provider.h"
#include "amd/amd_k8_temp_sensor.h"
#include "amd/amd_legacy_registers.h"
#include "amd/amd_package_common.h"
#include "model/sensor_pass.h"
#include "platform/hardware_lock.h"

namespace {

// Two cores share node 0's thermal register when CPUID reports more than one logical
// processor in the package.
bool IsDualCore(IKernelMode* kernel) {
    CpuRegisters regs{};
    if (!kernel->Cpuid(0, &regs, amd::kCpuidFeatures, 0)) {
        return false;
    }
    return amd::Bit(regs.edx, amd::kFeaturesEdxHtt) &&
           amd::Bits(regs.ebx, amd::kFeaturesEbxLogicalHigh, amd::kFeaturesEbxLogicalLow) != 0;
}

}  // namespace

// Every logical processor is a core of its own.
int AmdK8Package::BuildTopology() {
    if (auto* records = PackageRecords()) {
        // Without a northbridge (a virtual machine) the provider reads the processor's MSRs only.
        BuildSingleThreadCores(*records, affinity, cores, [this]() -> std::shared_ptr<CpuHardwareProvider> {
            return std::make_shared<AmdK8CpuHardwareProvider>(*cpuId, nodes.empty() ? AmdNodeRecord{} : nodes.front(),
                                                              kernel);
        });
    }
    return 0;
}

void AmdK8Package::CreateSensors(IKernelMode*) {
    busProvider = AddK8StylePackageSensors(*this, affinity, cores, kernel);
    CreateTemperatureSensors();
}

// One sensor per core on node 0's F3xE4, which serves both cores of a dual-core processor
// through its core-select bit; a single core's sensor has no number.
void AmdK8Package::CreateTemperatureSensors() {
    if (nodes.empty()) {
        return;
    }
    const PciConfigRequest& function3 = nodes.front().function3;
    if (!IsDualCore(kernel)) {
        auto sensor = std::make_shared<AmdK8TempSensor>(function3, cpuId, -1);
        AddInfoField(sensor);
        if (!cores.empty()) {
            AttachTemperature(*cores[0], sensor);
        }
        return;
    }
    for (int8_t selector = 0; selector < 2; ++selector) {
        auto sensor = std::make_shared<AmdK8TempSensor>(function3, cpuId, selector);
        AddInfoField(sensor);
        if (static_cast<size_t>(selector) < cores.size()) {
            AttachTemperature(*cores[static_cast<size_t>(selector)], sensor);
        }
    }
}

void AmdK8Package::AttachTemperature(Block<Thread>& core, const std::shared_ptr<SensorTemperature>& sensor) {
    for (const auto& [t, thread] : core.children) {
        (void)t;
        thread->temperatureSensor = sensor;
    }
}

void AmdK8Package::Update(IKernelMode* kernel) {
    UpdateFromRegisters(kernel);
}
