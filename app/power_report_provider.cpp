#include "app/power_report_provider.h"

#include "app/info_fields_as.h"
#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

namespace {

constexpr int64_t kMissing = -1;

int64_t ValueOr(const std::shared_ptr<Sensor>& sensor) {
    return sensor ? sensor->GetValue() : kMissing;
}

std::vector<std::shared_ptr<TypedSensor>> PowerSensors(CpuPackage& package) {
    return InfoFieldsAs<TypedSensor>(package, InfoFieldType::Power);
}

}  // namespace

LegacyPowerReportProvider::LegacyPowerReportProvider(CpuPackage* package) : package_(package) {
    for (const auto& sensor : PowerSensors(*package_)) {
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
    if (!packageSensor_ || !coresSensor_) {
        return kMissing;
    }
    int64_t uncore = packageSensor_->GetValue() - coresSensor_->GetValue();
    if (graphicsSensor_) {
        uncore -= graphicsSensor_->GetValue();
    }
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
    int64_t sum = 0;
    for (const auto& sensor : coreSensors_) {
        sum += sensor->GetValue();
    }
    return sum;
}

int64_t AmdZenPowerReportProvider::GetGraphicsPower() {
    return kMissing;
}

int64_t AmdZenPowerReportProvider::GetUncorePower() {
    if (!packageSensor_ || coreSensors_.empty()) {
        return kMissing;
    }
    const int64_t uncore = GetPackagePower() - GetCoresPower();
    return uncore < 1 ? 0 : uncore;
}

int64_t AmdZenPowerReportProvider::GetDramPower() {
    return kMissing;
}

bool AmdZenPowerReportProvider::HasPower() {
    return !package_->GetInfoFields(InfoFieldType::Power).empty();
}
