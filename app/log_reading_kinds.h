// What a logged reading is: its quantity (with the units each format writes it in) and its
// family (what it measures and of what: a package, a core, a logical processor, a sensor).
#pragma once

#include <cstdint>
#include <string>

enum class Quantity { Temperature, Power, Clock, Multiplier, Voltage, Load };

// How a quantity is written. Readings are held in thousandths of their unit (microvolts for
// voltages, thousandths of a percent for loads); a format divides by 10^decimals.
struct QuantityUnits {
    const char* columnUnit;  // the display's unit, last word of a CSV column or JSON key
    int columnDecimals;
    const char* baseUnit;  // the base unit of a metric name
    int baseDecimals;      // negative: multiplied (MHz thousandths to hertz)
};

const QuantityUnits& UnitsOf(Quantity quantity);

struct ReadingFamily {
    const char* metric;  // metric name without the "ardentis_" prefix and the unit
    const char* word;    // the column's word before the unit ("temp", "load"), may be empty
    Quantity quantity;
    const char* help;
};

namespace reading_family {

extern const ReadingFamily kPackagePower;
extern const ReadingFamily kPackageTemperature;
extern const ReadingFamily kSensorLoad;
extern const ReadingFamily kTemperatureLimit;
extern const ReadingFamily kThermalDesignPower;
extern const ReadingFamily kPackageClock;
extern const ReadingFamily kPackageMultiplier;
extern const ReadingFamily kPackageVoltage;
extern const ReadingFamily kPackageEffectiveClock;
extern const ReadingFamily kBusClock;
extern const ReadingFamily kCoreTemperature;
extern const ReadingFamily kCoreLoad;
extern const ReadingFamily kCoreClock;
extern const ReadingFamily kCoreMultiplier;
extern const ReadingFamily kCoreVoltage;
extern const ReadingFamily kCoreEffectiveClock;
extern const ReadingFamily kThreadLoad;
extern const ReadingFamily kThreadEffectiveClock;

}  // namespace reading_family

// value / 10^decimals written exactly, without trailing zeros ("45.25", "3600", "-1.5");
// a negative decimals multiplies.
std::string DecimalText(int64_t value, int decimals);
