/*
 * Answers the information box's clock questions from a package list the caller owns and keeps
 * alive. The constructor takes the bus clock source from the first package and records whether any
 * package carries an effective-clock sensor. GetFrequencyInfo fills the bus figure first, then
 * either one core's own frequency and ratio or, for the whole package, the fastest thread's pair,
 * falling back to the measured start-up clock. GetEffectiveFrequency gives one core's effective
 * clock or the highest across the package's cores.
 */
#include "app/core_frequency_provider.h"

#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"
#include "model/system_bus_provider.h"

#include <limits>

namespace {

// The sensor's reading, 0 without one.
int64_t ReadingOf(const std::shared_ptr<Sensor>& sensor) {
    // An unreadable sensor counts as 0, so it never beats a thread with a positive reading.
    return sensor ? sensor->GetReading().value_or(0) : 0;
}

bool HasEffectiveFrequencySensor(CpuPackage& package) {
    // Only typed sensors of kind FrequencyCoreEffective among the Frequency fields count; the
    // first one found ends the search.
    for (const auto& field : package.GetInfoFields(InfoFieldType::Frequency)) {
        auto sensor = std::dynamic_pointer_cast<TypedSensor>(field);
        if (sensor && sensor->GetKind() == SensorKind::FrequencyCoreEffective) {
            return true;
        }
    }
    return false;
}

}  // namespace

GenericCoreFrequencyProvider::GenericCoreFrequencyProvider(const std::vector<std::shared_ptr<CpuPackage>>* packages,
                                                           int64_t measuredClock)
    : packages_(packages), measuredClock_(measuredClock) {
    // With no packages the bus provider stays null and the effective-clock flag false, so every
    // later answer has bus 0.
    if (packages_->empty()) {
        return;
    }
    // Only the first package's bus provider is used; other packages' providers are never asked.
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
        // Bus clock scaled to thousandths: a bus clock of 100.0 becomes 100000.
        info.bus = static_cast<int64_t>(busProvider_->GetBusClock() * 1000.0f);
    }
    // The bus is filled before this check, so a bad package index still returns the bus figure,
    // with frequency and ratio 0.
    if (packageIndex < 0 || static_cast<size_t>(packageIndex) >= packages_->size()) {
        return info;
    }
    CpuPackage& package = *(*packages_)[static_cast<size_t>(packageIndex)];
    const auto& cores = package.GetCores();
    // A core index past the end returns only the bus figure; the measured-clock fallback applies
    // only to the package answer.
    if (coreIndex >= 0) {
        if (static_cast<size_t>(coreIndex) < cores.size()) {
            info.frequency = cores[static_cast<size_t>(coreIndex)]->GetFrequency();
            info.ratio = cores[static_cast<size_t>(coreIndex)]->GetRatio();
        }
        return info;
    }
    // The first non-null thread is taken; a later one replaces it only when both have a frequency
    // sensor and its reading is strictly higher. Readings 3600000, 4200000, 4200000 pick the
    // second thread.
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
                       ReadingOf(thread->frequencySensor) > ReadingOf(fastest->frequencySensor)) {
                fastest = thread.get();
            }
        }
    }
    if (fastest != nullptr) {
        // Frequency and ratio come from the same thread, so the pair shown belongs together.
        info.frequency = ReadingOf(fastest->frequencySensor);
        info.ratio = ReadingOf(fastest->ratioSensor);
    }
    if (info.frequency <= 0 && measuredClock_ > 0) {
        // No multiplier gives a clock (a processor without one, or none read): the measured
        // clock stands alone.
        info.frequency = measuredClock_;
        // Ratio 0 makes the display leave out the bus-times-ratio part.
        info.ratio = 0;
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
    // Highest effective frequency among the package's cores.
    int64_t best = std::numeric_limits<int64_t>::min();
    for (const auto& core : cores) {
        best = std::max(best, core->GetEffectiveFrequency());
    }
    return best;
}
