/*
 * Turns a package's power sensors into the five figures of the power line. Each constructor sorts
 * the package's power info fields by sensor kind once. The getters then read the current readings
 * and return kMissing when a sensor is absent or has no reading. Uncore is derived from the other
 * figures and is missing whenever a figure it needs is missing.
 */
#include "app/power_report_provider.h"

#include "app/info_fields_as.h"
#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

namespace {

constexpr int64_t kMissing = -1;

// A sensor's reading; missing when there is no sensor or it has no reading.
int64_t ValueOr(const std::shared_ptr<Sensor>& sensor) {
    // No sensor, or a reading without a value, both give -1.
    return sensor ? sensor->GetReading().value_or(kMissing) : kMissing;
}

std::vector<std::shared_ptr<TypedSensor>> PowerSensors(CpuPackage& package) {
    return InfoFieldsAs<TypedSensor>(package, InfoFieldType::Power);
}

}  // namespace

LegacyPowerReportProvider::LegacyPowerReportProvider(CpuPackage* package) : package_(package) {
    for (const auto& sensor : PowerSensors(*package_)) {
        // Kinds not listed are ignored; a later sensor of the same kind replaces an earlier one.
        switch (sensor->GetKind()) {
            case SensorKind::PowerPackage: packageSensor_ = sensor; break;
            case SensorKind::PowerCores: coresSensor_ = sensor; break;
            case SensorKind::PowerGraphics: graphicsSensor_ = sensor; break;
            case SensorKind::PowerDram: dramSensor_ = sensor; break;
            default: break;
        }
    }
}

int64_t LegacyPowerReportProvider::GetPackagePower() {
    return ValueOr(packageSensor_);
}

int64_t LegacyPowerReportProvider::GetCoresPower() {
    return ValueOr(coresSensor_);
}

int64_t LegacyPowerReportProvider::GetGraphicsPower() {
    return ValueOr(graphicsSensor_);
}

int64_t LegacyPowerReportProvider::GetDramPower() {
    return ValueOr(dramSensor_);
}

int64_t LegacyPowerReportProvider::GetUncorePower() {
    const int64_t packagePower = GetPackagePower();
    const int64_t coresPower = GetCoresPower();
    const int64_t graphicsPower = GetGraphicsPower();
    // Graphics is needed only when a graphics sensor exists; without one, uncore is package minus
    // cores.
    if (packagePower == kMissing || coresPower == kMissing || (graphicsSensor_ && graphicsPower == kMissing)) {
        return kMissing;
    }
    // Example: package 15000, cores 9000, graphics 2000 gives 4000 mW.
    int64_t uncore = packagePower - coresPower;
    if (graphicsSensor_) {
        uncore -= graphicsPower;
    }
    // A negative difference shows as 0.
    return uncore < 0 ? 0 : uncore;
}

bool LegacyPowerReportProvider::HasPower() {
    return !package_->GetInfoFields(InfoFieldType::Power).empty();
}

AmdZenPowerReportProvider::AmdZenPowerReportProvider(CpuPackage* package) : package_(package) {
    for (const auto& sensor : PowerSensors(*package_)) {
        if (sensor->GetKind() == SensorKind::PowerPackage) {
            packageSensor_ = sensor;
        } else if (sensor->GetKind() == SensorKind::PowerCores) {
            // Every PowerCores sensor is kept, and the cores figure is their sum.
            coreSensors_.push_back(sensor);
        }
    }
}

int64_t AmdZenPowerReportProvider::GetPackagePower() {
    return ValueOr(packageSensor_);
}

int64_t AmdZenPowerReportProvider::GetCoresPower() {
    if (coreSensors_.empty()) {
        return kMissing;
    }
    // A sum with a core left out would not be the cores' power.
    int64_t sum = 0;
    for (const auto& sensor : coreSensors_) {
        // One core without a reading makes the whole figure missing.
        if (!sensor->IsAvailable()) {
            return kMissing;
        }
        // Example: four cores at 2500 mW each sum to 10000.
        sum += sensor->GetValue();
    }
    return sum;
}

int64_t AmdZenPowerReportProvider::GetGraphicsPower() {
    return kMissing;
}

int64_t AmdZenPowerReportProvider::GetUncorePower() {
    const int64_t packagePower = GetPackagePower();
    const int64_t coresPower = GetCoresPower();
    if (packagePower == kMissing || coresPower == kMissing) {
        return kMissing;
    }
    const int64_t uncore = packagePower - coresPower;
    // Example: package 10000 and cores 10400 give -400, which shows as 0.
    return uncore < 1 ? 0 : uncore;
}

int64_t AmdZenPowerReportProvider::GetDramPower() {
    return kMissing;
}

bool AmdZenPowerReportProvider::HasPower() {
    // Tests only that power fields are listed, not that they have readings.
    return !package_->GetInfoFields(InfoFieldType::Power).empty();
}
