#include "app/core_frequency_provider.h"

#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"
#include "model/system_bus_provider.h"

#include <limits>

namespace {

bool HasEffectiveFrequencySensor(CpuPackage& package) {
    for (const auto& field : package.GetInfoFields(InfoFieldType::Frequency)) {
        auto sensor = std::dynamic_pointer_cast<TypedSensor>(field);
        if (sensor && sensor->GetKind() == SensorKind::FrequencyCoreEffective) {
            return true;
        }
    }
    return false;
}

}  // namespace

GenericCoreFrequencyProvider::GenericCoreFrequencyProvider(const std::vector<std::shared_ptr<CpuPackage>>* packages)
    : packages_(packages) {
    if (packages_->empty()) {
        return;
    }
    busProvider_ = packages_->front()->GetBusProvider();
    for (const auto& package : *packages_) {
        if (HasEffectiveFrequencySensor(*package)) {
            effectiveClock_ = true;
            break;
        }
    }
}

FrequencyInfo GenericCoreFrequencyProvider::GetFrequencyInfo(int packageIndex, int coreIndex) {
    FrequencyInfo info;
    if (busProvider_) {
        info.bus = static_cast<int64_t>(busProvider_->GetBusClock() * 1000.0f);
    }
    if (packageIndex < 0 || static_cast<size_t>(packageIndex) >= packages_->size()) {
        return info;
    }
    CpuPackage& package = *(*packages_)[static_cast<size_t>(packageIndex)];
    const auto& cores = package.GetCores();
    if (coreIndex >= 0) {
        if (static_cast<size_t>(coreIndex) < cores.size()) {
            info.frequency = cores[static_cast<size_t>(coreIndex)]->GetFrequency();
            info.ratio = cores[static_cast<size_t>(coreIndex)]->GetRatio();
        }
        return info;
    }
    Thread* fastest = nullptr;
    for (const auto& core : cores) {
        for (const auto& [key, thread] : core->children) {
            (void)key;
            if (!thread) {
                continue;
            }
            if (fastest == nullptr) {
                fastest = thread.get();
            } else if (fastest->frequencySensor && thread->frequencySensor &&
                       thread->frequencySensor->GetValue() > fastest->frequencySensor->GetValue()) {
                fastest = thread.get();
            }
        }
    }
    if (fastest != nullptr) {
        if (fastest->frequencySensor) {
            info.frequency = fastest->frequencySensor->GetValue();
        }
        if (fastest->ratioSensor) {
            info.ratio = fastest->ratioSensor->GetValue();
        }
    }
    return info;
}

int64_t GenericCoreFrequencyProvider::GetEffectiveFrequency(int packageIndex, int coreIndex) {
    if (packageIndex < 0 || static_cast<size_t>(packageIndex) >= packages_->size()) {
        return 0;
    }
    const auto& cores = (*packages_)[static_cast<size_t>(packageIndex)]->GetCores();
    if (coreIndex >= 0) {
        return static_cast<size_t>(coreIndex) < cores.size()
                   ? cores[static_cast<size_t>(coreIndex)]->GetEffectiveFrequency()
                   : 0;
    }
    int64_t best = std::numeric_limits<int64_t>::min();
    for (const auto& core : cores) {
        best = std::max(best, core->GetEffectiveFrequency());
    }
    return best;
}
