// A live value: a signed 64-bit integer in thousandths of its unit, refreshed by the typed
// sensors (model/sensor_types.h).
#pragma once

#include <cstdint>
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
    virtual bool IsAvailable() const;

protected:
    int64_t value = 0;
    bool valid = true;
};
