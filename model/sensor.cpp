/*
 * Implements the base sensor: a value in thousandths, formatted as whole units, and an
 * availability flag that turns the value into an optional reading.
 */
#include "model/sensor.h"

#include <iomanip>
#include <sstream>
#include <utility>

Sensor::Sensor(std::string name, const InfoFieldType* type) : InfoField(std::move(name), type) {}

std::string Sensor::ToString() {
    // Example: a value of 45250 becomes 45.25f, which prints as "45.250".
    const float units = static_cast<float>(value) / 1000.0f;
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << units;
    return text.str();
}

bool Sensor::IsValid() { return valid; }

int64_t Sensor::GetValue() const { return value; }

bool Sensor::IsAvailable() const { return available; }

// Calls the virtual IsAvailable and GetValue, so a subclass that overrides either one changes the
// reading too.
std::optional<int64_t> Sensor::GetReading() const {
    if (!IsAvailable()) {
        return std::nullopt;
    }
    return GetValue();
}
