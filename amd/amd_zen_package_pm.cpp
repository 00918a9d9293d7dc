// The Zen package's SMU power-management tables and the per-core sensors that read them.
#include "amd/amd_k17_cpu_hardware_provider.h"
#include "amd/amd_zen_package.h"
#include "model/sensor_types.h"

// PM TABLE SEAM: the tables (PmTableInfo) and their three per-core sensors are being built
// beside this package; until they are merged no table is read and every core falls back to
// the register voltage, the energy-counter power and the CCD or node temperature.
void AmdZenPackage::ReadPmTables() {}

void AmdZenPackage::RefreshPmTables() {}

std::shared_ptr<TypedSensor> AmdZenPackage::UsablePmSensor(PmQuantity, int, const AmdK17CpuHardwareProvider&) {
    return nullptr;
}
