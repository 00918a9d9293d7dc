#include "model/thread.h"

#include "model/sensor.h"

// A thread without the given sensor answers 0 instead of dereferencing an empty pointer.
int64_t Thread::ValueOf(const std::shared_ptr<Sensor>& sensor) {
    return sensor ? sensor->GetValue() : 0;
}
