// A device of the hardware tree: sensors by category, properties by id, children by kind.
#pragma once

#include "model/device_type.h"
#include "model/info_field_type.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class InfoField;
class Property;
class TypedSensor;

class Device {
public:
    Device(const DeviceType& type, std::string name);
    virtual ~Device();

    // The list of one category; every category exists.
    virtual const std::vector<std::shared_ptr<InfoField>>& GetInfoFields(const InfoFieldType& type);
    // The info fields of one category that are sensors, in list order: sorted out once and
    // kept until the category's list changes, for the sensor pass of every refresh.
    const std::vector<TypedSensor*>& GetSensors(const InfoFieldType& type);
    virtual const std::vector<std::shared_ptr<Property>>& GetProperties();
    virtual const std::map<int, std::shared_ptr<Property>>& GetPropertyMap();
    // The property with that id, or an empty pointer.
    virtual const std::shared_ptr<Property>& GetProperty(int id);
    // Throws std::out_of_range when no child of that kind was ever added.
    virtual const std::vector<std::shared_ptr<Device>>& GetChildren(const DeviceType& type);

    // Appends to the list; a later property with the same id replaces the map entry.
    void AddProperty(const std::shared_ptr<Property>& property);
    // Appends a sensor to the list of its category, or inserts it at a position of that list.
    void AddInfoField(const std::shared_ptr<InfoField>& field);
    void InsertInfoField(size_t position, const std::shared_ptr<InfoField>& field);
    void AddChild(const std::shared_ptr<Device>& child);

    const DeviceType* GetType() const { return type; }
    const std::string& GetName() const { return name; }

protected:
    const DeviceType* type;
    std::string name;
    std::map<int, std::vector<std::shared_ptr<InfoField>>> infoFields;
    // Category -> its sensors; an entry is dropped when the category's list changes.
    std::map<int, std::vector<TypedSensor*>> sensorLists;
    std::map<int, std::vector<std::shared_ptr<Device>>> children;
    std::vector<std::shared_ptr<Property>> properties;
    std::map<int, std::shared_ptr<Property>> propertyMap;
};
