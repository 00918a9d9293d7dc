/*
 * Gathers, once at construction, the core-voltage sensors of each package and reads them live on
 * each query. Packages are keyed by their position in the vector; a package without such sensors
 * gets no entry, so HasData is false only when none were found.
 */
#include "app/core_vid_provider.h"

#include "model/aggregate.h"
#include "model/cpu_package.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

GenericCoreVidProvider::GenericCoreVidProvider(const std::vector<std::shared_ptr<CpuPackage>>& packages) {
    int packageIndex = 0;
    for (const auto& package : packages) {
        for (const auto& field : package->GetInfoFields(InfoFieldType::Voltage)) {
            auto sensor = std::dynamic_pointer_cast<TypedSensor>(field);
            if (sensor && sensor->GetKind() == SensorKind::VoltageCore) {
                // Sensors are kept in the package's field order, which GetVid takes as the core
                // index.
                vids_[packageIndex].push_back(sensor);
            }
        }
        ++packageIndex;
    }
}

int64_t GenericCoreVidProvider::GetVid(int packageIndex, int coreIndex) {
    const auto entry = vids_.find(packageIndex);
    if (entry == vids_.end() || entry->second.empty()) {
        return 0;
    }
    const auto& list = entry->second;
    const auto reading = [](const auto& sensor) { return sensor->GetReading().value_or(0); };
    if (coreIndex < 0) {
        // Package answer: the highest reading, an unreadable sensor counting as 0.
        return ardentis::MaximumOf(list, reading);
    }
    if (static_cast<size_t>(coreIndex) < list.size()) {
        return reading(list[static_cast<size_t>(coreIndex)]);
    }
    // Core index beyond the package's sensors.
    return 0;
}
