/*
 * Keeps a property's id and its probe flag; IsValid returns the flag as last set, false by
 * default.
 */
#include "model/property.h"

#include <utility>

Property::Property(std::string name, const InfoFieldType* type, int id)
    : InfoField(std::move(name), type), id(id) {}

bool Property::IsValid() { return flag; }

int Property::GetId() const { return id; }

void Property::SetFlag(bool probed) { flag = probed; }
