// The sensors of one category of a device as the sensor class the display needs, in list
// order; fields of another class are left out.
#pragma once

#include "model/device.h"

#include <memory>
#include <vector>

template <typename T>
std::vector<std::shared_ptr<T>> InfoFieldsAs(Device& device, const InfoFieldType& type) {
    std::vector<std::shared_ptr<T>> fields;
    for (const auto& field : device.GetInfoFields(type)) {
        if (auto typed = std::dynamic_pointer_cast<T>(field)) {
            fields.push_back(std::move(typed));
        }
    }
    return fields;
}
