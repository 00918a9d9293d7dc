/*
 * Defines the eight info-field categories. Each one registers its value in the NamedConstant
 * registry as it is built. The values 0 through 7 are all distinct, so none of them throws.
 */
#include "model/info_field_type.h"

#include <utility>

InfoFieldType::InfoFieldType(int value, std::string name) : NamedConstant(value, std::move(name)) {}

// Miscellaneous is the category the legacy engine properties are filed under.
const InfoFieldType InfoFieldType::Miscellaneous(0, "Miscellaneous");
const InfoFieldType InfoFieldType::Temperature(1, "Temperature");
const InfoFieldType InfoFieldType::Voltage(2, "Voltage");
const InfoFieldType InfoFieldType::Current(3, "Current");
const InfoFieldType InfoFieldType::Power(4, "Power");
const InfoFieldType InfoFieldType::Frequency(5, "Frequency");
const InfoFieldType InfoFieldType::Ratio(6, "Ratio");
const InfoFieldType InfoFieldType::Utilization(7, "Utilization");
