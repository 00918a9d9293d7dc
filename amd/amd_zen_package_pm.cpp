// The Zen package's SMU power-management tables and the per-core sensors that read them.
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_zen_package.h"
#include "amd/amd_zen_pm_sensors.h"
#include "amd/pm_table_info.h"
#include "platform/kernel_mode.h"

#include <memory>

namespace {

// The SMUs publish one or two tables; a driver that answered every index would otherwise hold
// start-up in this loop for ever.
constexpr uint32_t kMaxTablesPerSmu = 16;

// A table read by the driver, released when it goes out of scope.
struct ReadTable {
    PmTableBuffer buffer;
    ~ReadTable() { delete[] buffer.data; }
};

// The sensor of that table entry kind for the core, when its entry is usable.
template <class Pm>
std::shared_ptr<TypedSensor> Usable(int corePosition, int64_t slot, const std::shared_ptr<PmTableInfo>& table) {
    auto sensor = Pm::ForCore(corePosition, slot, table);
    return sensor->IsUsable() ? sensor : nullptr;
}

}  // namespace

void AmdZenPackage::ReadPmTables() {
    for (const AmdNodeRecord& node : nodes) {
        const uint32_t bus = node.rootComplex.bus;
        for (uint32_t index = 0; index < kMaxTablesPerSmu; ++index) {
            ReadTable read;
            if (!kernel->AmdReadPmTable(bus, index, &read.buffer)) {
                break;
            }
            auto table = std::make_shared<PmTableInfo>(bus, index);
            pmTables.push_back(table);
            table->Store(read.buffer);
            if (index == 0) {
                pmTableByBus[bus] = table;
            }
        }
    }
}

void AmdZenPackage::RefreshPmTables() {
    for (const auto& table : pmTables) {
        ReadTable read;
        if (kernel->AmdReadPmTable(table->GetBus(), table->GetIndex(), &read.buffer)) {
            table->Store(read.buffer);
        }
    }
}

std::shared_ptr<TypedSensor> AmdZenPackage::UsablePmSensor(PmQuantity quantity, int corePosition,
                                                           const AmdK17CpuHardwareProvider& provider) {
    const auto table = GetPmTable(provider.GetRootBus());
    if (!table) {
        return nullptr;
    }
    const int64_t slot = provider.GetPmCoreIndex();
    switch (quantity) {
    case PmQuantity::Power: return Usable<AmdZenPmPowerSensor>(corePosition, slot, table);
    case PmQuantity::Voltage: return Usable<AmdZenPmVoltageSensor>(corePosition, slot, table);
    case PmQuantity::Temperature: return Usable<AmdZenPmTempSensor>(corePosition, slot, table);
    }
    return nullptr;
}
