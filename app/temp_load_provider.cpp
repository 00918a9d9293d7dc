/*
 * Builds one core line whose temperature sensor comes from the first entry of the core's children,
 * if that entry exists.
 */
#include "app/temp_load_provider.h"

#include "model/sensor_types.h"

GenericTempLoadProvider::GenericTempLoadProvider(Block<Thread>* core, std::string label)
    : core_(core), label_(std::move(label)) {
    if (core_ != nullptr && !core_->children.empty() && core_->children.begin()->second) {
        sensor_ = core_->children.begin()->second->temperatureSensor.get();
    }
}
