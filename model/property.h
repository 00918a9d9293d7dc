// A fixed fact about a device, found by the display through its id (model/property_ids.h).
#pragma once

#include <cstdint>
#include <string>

#include "model/info_field.h"

class Property : public InfoField {
public:
    Property(std::string name, const InfoFieldType* type, int id);

    // The probe flag: false until a package that probes its properties stores the answer of
    // IsAvailable() with SetFlag.
    bool IsValid() override;
    virtual bool IsAvailable() = 0;

    int GetId() const;
    void SetFlag(bool probed);

protected:
    int id;
    bool flag = false;
};

// A property with a number behind its text.
class ValueProperty : public Property {
public:
    using Property::Property;

    // Thousandths of the property's unit.
    virtual int64_t GetValue() = 0;
};
