/*
 * Turns figures into optional readings: a missing or unreadable sensor is absent; a negative power
 * figure is absent while 0 stays; set figures at zero or below are absent.
 */
#include "app/log_availability.h"

#include "model/sensor.h"

namespace log_availability {

std::optional<int64_t> OfSensor(const Sensor* sensor) {
    return sensor != nullptr ? sensor->GetReading() : std::nullopt;
}

std::optional<int64_t> OfPowerFigure(int64_t milliwatts) {
    if (milliwatts < 0) {
        return std::nullopt;
    }
    return milliwatts;
}

std::optional<int64_t> OfSetFigure(int64_t value) {
    if (value <= 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace log_availability
