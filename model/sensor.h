// A live value: a signed 64-bit integer in thousandths of its unit, refreshed by the typed
// sensors (model/sensor_types.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/info_field.h"

class Sensor : public InfoField {
public:
    Sensor(std::string name, const InfoFieldType* type);

    // The value in whole units with three decimals ("45.250" for 45250). The value passes
    // through a single-precision float, so values above 2^24 thousandths lose their last digits.
    std::string ToString() override;
    bool IsValid() override;
    virtual int64_t GetValue() const;
    // Whether GetValue() is a reading: false when the sensor's last update found nothing to
    // read (a sensor the processor does not have, or a reading that failed). Whoever shows or
    // records values leaves an unavailable one out ("N/A" on screen). True until the first
    // update.
    virtual bool IsAvailable() const;
    // GetValue() when it is a reading, nothing otherwise.
    std::optional<int64_t> GetReading() const;

protected:
    int64_t value = 0;
    bool valid = true;
    bool available = true;
};
