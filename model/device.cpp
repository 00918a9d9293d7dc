/*
 * Keeps a device's info fields in one list per category, and the constructor creates every
 * registered category empty. GetSensors builds a category's sensor list on first request, and the
 * add and insert methods drop that list whenever the category's list changes. Properties are kept
 * both in insertion order and by id, and children are kept by the value of their device type.
 */
#include "model/device.h"

#include "model/info_field.h"
#include "model/property.h"
#include "model/sensor_types.h"

#include <algorithm>

Device::Device(const DeviceType& type, std::string name) : type(&type), name(std::move(name)) {
    for (const auto& [value, category] : InfoFieldType::All()) {
        (void)category;
        // operator[] creates the empty list, so the at() in GetInfoFields finds every registered
        // category.
        infoFields[value];
    }
}

Device::~Device() = default;

const std::vector<std::shared_ptr<InfoField>>& Device::GetInfoFields(const InfoFieldType& type) {
    return infoFields.at(type.value);
}

const std::vector<TypedSensor*>& Device::GetSensors(const InfoFieldType& type) {
    const auto kept = sensorLists.find(type.value);
    if (kept != sensorLists.end()) {
        return kept->second;
    }
    // The cached vector holds raw pointers owned by the shared pointers in infoFields. Fields that
    // are not TypedSensor are left out.
    std::vector<TypedSensor*>& list = sensorLists[type.value];
    for (const auto& field : GetInfoFields(type)) {
        if (auto* sensor = dynamic_cast<TypedSensor*>(field.get())) {
            list.push_back(sensor);
        }
    }
    return list;
}

const std::vector<std::shared_ptr<Property>>& Device::GetProperties() {
    return properties;
}

const std::map<int, std::shared_ptr<Property>>& Device::GetPropertyMap() {
    return propertyMap;
}

const std::shared_ptr<Property>& Device::GetProperty(int id) {
    // A static empty pointer lets a reference be returned for a missing id.
    static const std::shared_ptr<Property> none;
    const auto it = propertyMap.find(id);
    return it == propertyMap.end() ? none : it->second;
}

const std::vector<std::shared_ptr<Device>>& Device::GetChildren(const DeviceType& type) {
    return children.at(type.value);
}

void Device::AddProperty(const std::shared_ptr<Property>& property) {
    properties.push_back(property);
    propertyMap[property->GetId()] = property;
}

void Device::AddInfoField(const std::shared_ptr<InfoField>& field) {
    infoFields[field->GetType()->value].push_back(field);
    sensorLists.erase(field->GetType()->value);
}

void Device::InsertInfoField(size_t position, const std::shared_ptr<InfoField>& field) {
    auto& list = infoFields[field->GetType()->value];
    // The position is clamped to the list size: with three entries, position 10 appends at the
    // end.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), field);
    sensorLists.erase(field->GetType()->value);
}

void Device::AddChild(const std::shared_ptr<Device>& child) {
    children[child->GetType()->value].push_back(child);
}
