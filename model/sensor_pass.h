// One refresh pass over the sensors of a device, category by category.
#pragma once

#include <initializer_list>

class Device;
class IKernelMode;
class InfoFieldType;

// Updates every sensor of each category, in the order given and, within a category, in list
// order. Info fields that are not sensors are passed over.
void UpdateSensors(Device& device, std::initializer_list<const InfoFieldType*> categories, IKernelMode* kernel);
