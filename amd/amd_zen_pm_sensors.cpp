/*
 * Implements the generic PM-table sensor. ForCore builds the name from the core position and fixes
 * the entry's offset from the table's layout once, at creation. On each update, Read takes the
 * float at offset plus core slot from the table's current copy, scales it and truncates it to an
 * integer. IsUsable gates creation on one successful reading above zero. The three explicit
 * instantiations are the only ones this file provides, and the temperature variant reports no
 * limits.
 */
#include "amd/amd_zen_pm_sensors.h"

#include "amd/pm_table_info.h"
#include "model/format_string.h"

#include <cmath>
#include <utility>

namespace {

// int64 holds every float below 2^63 in magnitude.
constexpr float kInt64Bound = 9.2233720368547758e18f;

}  // namespace

template <class Derived, class Base>
AmdZenPmSensor<Derived, Base>::AmdZenPmSensor(std::string name, int kind, int32_t offset, int64_t coreSlot,
                                              std::shared_ptr<PmTableInfo> table)
    : Base(std::move(name), kind), offset(offset), coreSlot(coreSlot), table(std::move(table)) {}

template <class Derived, class Base>
std::shared_ptr<Derived> AmdZenPmSensor<Derived, Base>::ForCore(int corePosition, int64_t coreSlot,
                                                                 std::shared_ptr<PmTableInfo> table) {
    std::string name;
    FormatString(name, Derived::kEntry.nameFormat, corePosition);
    const int32_t offset = PmTableOffset(table->GetLayout().*Derived::kEntry.array);
    return std::make_shared<Derived>(std::move(name), Derived::kEntry.kind, offset, coreSlot, std::move(table));
}

template <class Derived, class Base>
bool AmdZenPmSensor<Derived, Base>::Read(IKernelMode*) {
    // The table's entry count is fixed by its first read, so an entry inside it stays inside.
    if (!table || offset < 0 || coreSlot < 0 || offset + coreSlot >= int64_t{table->GetLength()}) {
        return false;
    }
    // Example: a voltage entry of 1.1 with scale 1000000 gives about 1100000. The product is taken
    // in float, so it can round in its last digits before truncation.
    const float scaled = table->GetData()[offset + coreSlot] * Derived::kEntry.scale;
    // NaN, infinity and any magnitude of 2^63 or more are rejected before the cast, whose result
    // would otherwise be undefined; value keeps its previous reading.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kInt64Bound) {
        return false;
    }
    this->value = static_cast<int64_t>(scaled);
    return true;
}

template <class Derived, class Base>
bool AmdZenPmSensor<Derived, Base>::IsUsable() {
    // Update(nullptr) goes through the Base sensor's update. A reading of exactly 0, or a negative
    // one, counts as unusable just like a failed read, so the caller falls back to its
    // register-based sensor.
    return this->Update(nullptr) && this->value > 0;
}

template class AmdZenPmSensor<AmdZenPmPowerSensor, SensorPower>;
template class AmdZenPmSensor<AmdZenPmVoltageSensor, SensorVoltage>;
template class AmdZenPmSensor<AmdZenPmTempSensor, SensorTemperature>;

bool AmdZenPmTempSensor::IsThrottling() { return false; }

bool AmdZenPmTempSensor::IsCritical() { return false; }

bool AmdZenPmTempSensor::HasWarning() { return false; }
