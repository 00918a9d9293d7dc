// The Zen package's SMU power-management tables and the per-core sensors that read them.
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_zen_package.h"
#include "amd/amd_zen_pm_sensors.h"
#include "amd/pm_table_info.h"
#include "model/sensor_types.h"
#include "platform/kernel_mode.h"

#include <memory>

namespace {

// One AmdReadPmTable into the table; the buffer the read hands over is released here.
bool ReadInto(IKernelMode* kernel, uint32_t bus, uint32_t index, const std::shared_ptr<PmTableInfo>& table) {
    PmTableBuffer buffer;
    const bool read = kernel->AmdReadPmTable(bus, index, &buffer);
    if (read) {
        table->Store(buffer);
    }
    delete[] buffer.data;
    return read;
}

template <typename S>
std::shared_ptr<TypedSensor> IfUsable(int corePosition, int64_t slot, std::shared_ptr<PmTableInfo> table) {
    auto sensor = S::ForCore(corePosition, slot, std::move(table));
    return sensor->IsUsable() ? sensor : nullptr;
}

}  // namespace

void AmdZenPackage::ReadPmTables() {
    for (const AmdNodeRecord& node : nodes) {
        const uint32_t bus = node.rootComplex.bus;
        for (uint32_t index = 0;; ++index) {
            auto table = std::make_shared<PmTableInfo>(bus, index);
            if (!ReadInto(kernel, bus, index, table)) {
                break;
            }
            pmTables.push_back(table);
            if (index == 0) {
                pmTableByBus[bus] = table;
            }
        }
    }
}

void AmdZenPackage::RefreshPmTables() {
    for (const auto& table : pmTables) {
        ReadInto(kernel, table->GetBus(), table->GetIndex(), table);
    }
}

std::shared_ptr<TypedSensor> AmdZenPackage::UsablePmSensor(PmQuantity quantity, int corePosition,
                                                           const AmdK17CpuHardwareProvider& provider) {
    auto table = GetPmTable(provider.GetRootBus());
    if (!table) {
        return nullptr;
    }
    const int64_t slot = provider.GetPmCoreIndex();
    switch (quantity) {
        case PmQuantity::Power: return IfUsable<AmdZenPmPowerSensor>(corePosition, slot, std::move(table));
        case PmQuantity::Voltage: return IfUsable<AmdZenPmVoltageSensor>(corePosition, slot, std::move(table));
        case PmQuantity::Temperature: return IfUsable<AmdZenPmTempSensor>(corePosition, slot, std::move(table));
    }
    return nullptr;
}
