// Whether a reading exists at this refresh, decided here and nowhere else: a record leaves out
// what this says is absent instead of writing 0 for it.
#pragma once

#include <cstdint>
#include <optional>

class Sensor;

namespace log_availability {

// A sensor's value; absent without a sensor or while the sensor cannot read.
std::optional<int64_t> OfSensor(const Sensor* sensor);
// A power figure of the power providers (milliwatts); absent as -1, which the display shows as "N/A".
std::optional<int64_t> OfPowerFigure(int64_t milliwatts);
// A clock, multiplier or voltage figure of the information box's providers, which answer 0
// for what they do not have.
std::optional<int64_t> OfSetFigure(int64_t value);

}  // namespace log_availability
