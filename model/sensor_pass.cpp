/*
 * Runs one refresh pass: for each category in turn, it calls Update on every typed sensor the
 * device lists under that category.
 */
#include "model/sensor_pass.h"

#include "model/device.h"
#include "model/sensor_types.h"

void UpdateSensors(Device& device, std::initializer_list<const InfoFieldType*> categories, IKernelMode* kernel) {
    for (const InfoFieldType* category : categories) {
        for (TypedSensor* sensor : device.GetSensors(*category)) {
            // The result is ignored here; each sensor keeps it as its availability.
            sensor->Update(kernel);
        }
    }
}
