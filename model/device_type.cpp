/*
 * Defines the four built-in device kinds, with values 0 to 3, each built through the registering
 * NamedConstant constructor.
 */
#include "model/device_type.h"

#include <utility>

DeviceType::DeviceType(int value, std::string name) : NamedConstant(value, std::move(name)) {}

const DeviceType DeviceType::System(0, "System");
const DeviceType DeviceType::CPU(1, "CPU");
const DeviceType DeviceType::GPU(2, "GPU");
const DeviceType DeviceType::SuperIO(3, "SuperIO");
