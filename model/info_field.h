// Base of everything a device shows: a named value of one category.
#pragma once

#include <string>

#include "model/info_field_type.h"

class InfoField {
public:
    InfoField(std::string name, const InfoFieldType* type);
    virtual ~InfoField();

    virtual const InfoFieldType* GetType() const;
    virtual const std::string& GetName() const;
    virtual std::string ToString() = 0;
    virtual bool IsValid() = 0;

protected:
    std::string name;
    const InfoFieldType* type;
};
