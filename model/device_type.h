// Kind of a device: keys the child lists of a device.
#pragma once

#include <string>

#include "model/named_constant.h"

class DeviceType : public NamedConstant<DeviceType> {
public:
    static const DeviceType System;
    static const DeviceType CPU;
    static const DeviceType GPU;
    static const DeviceType SuperIO;

    // Registers the constant; throws kDuplicateNamedConstant when the value is taken.
    DeviceType(int value, std::string name);
};
