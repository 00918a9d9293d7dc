// Category of an info field: keys the per-category sensor lists of a device.
#pragma once

#include <string>

#include "model/named_constant.h"

class InfoFieldType : public NamedConstant<InfoFieldType> {
public:
    static const InfoFieldType Miscellaneous;
    static const InfoFieldType Temperature;
    static const InfoFieldType Voltage;
    static const InfoFieldType Current;
    static const InfoFieldType Power;
    static const InfoFieldType Frequency;
    static const InfoFieldType Ratio;
    static const InfoFieldType Utilization;

    // Registers the constant; throws kDuplicateNamedConstant when the value is taken.
    InfoFieldType(int value, std::string name);
};
