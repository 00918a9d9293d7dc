/*
 * Stores a field's name and a category pointer that the field does not own.
 */
#include "model/info_field.h"

#include <utility>

InfoField::InfoField(std::string name, const InfoFieldType* type) : name(std::move(name)), type(type) {}

InfoField::~InfoField() = default;

const InfoFieldType* InfoField::GetType() const { return type; }

const std::string& InfoField::GetName() const { return name; }
