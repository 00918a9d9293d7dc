#include "model/sensor_pass.h"

#include "model/device.h"
#include "model/sensor_types.h"

void UpdateSensors(Device& device, std::initializer_list<const InfoFieldType*> categories, IKernelMode* kernel) {
    for (const InfoFieldType* category : categories) {
        for (const auto& field : device.GetInfoFields(*category)) {
            if (auto* sensor = dynamic_cast<TypedSensor*>(field.get())) {
                sensor->Update(kernel);
            }
        }
    }
}
