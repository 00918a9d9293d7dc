#include "app/power_report_provider.h"

#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

namespace {

constexpr int64_t kMissing = -1;

int64_t ValueOr(const std::shared_ptr<Sensor>& sensor) {
    return sensor ? sensor->GetValue() : kMissing;
}

}  // namespace

LegacyPowerReportProvider::LegacyPowerReportProvider(CpuPackage* package) : package_(package) {
    for (const auto& field : package_->GetInfoFields(InfoFieldType::Power)) {
        auto sensor = std::dynamic_pointer_cast<TypedSensor>(field);
        if (!sensor) {
            continue;
        }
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
