/*
 * Holds the unit table for each quantity, the reading family constants and DecimalText. UnitsOf
 * indexes the table by the Quantity enumerator, so the rows must stay in the enum's order:
 * Temperature, Power, Clock, Multiplier, Voltage, Load. DecimalText writes the integer held for a
 * reading as exact decimal text without going through floating point, using whichever decimals a
 * format takes from the table. Each family supplies a metric name part, a column word, a quantity
 * and HELP text.
 */
#include "app/log_reading_kinds.h"

#include <cstdlib>

namespace {

// Indexed by Quantity.
constexpr QuantityUnits kUnits[] = {
    {"c", 3, "celsius", 3},    // thousandths of a degree
    {"w", 3, "watts", 3},      // milliwatts
    {"mhz", 3, "hertz", -3},   // thousandths of a MHz are hertz
    {"x", 3, "ratio", 3},      // thousandths of the multiplier
    {"v", 6, "volts", 6},      // microvolts
    {"pct", 3, "ratio", 5},    // thousandths of a percent; the base unit is the fraction
};

}  // namespace

const QuantityUnits& UnitsOf(Quantity quantity) {
    // The cast gives the enumerator's position, from 0 for Temperature to 5 for Load.
    return kUnits[static_cast<int>(quantity)];
}

namespace reading_family {

// Several families share a column word (e.g. "temp", "load"); their columns stay distinct through
// the place parts that ColumnName adds before the word.
const ReadingFamily kPackagePower = {"package_power", "power", Quantity::Power,
                                     "Power of a package: package, cores, graphics, uncore or dram (sensor)"};
const ReadingFamily kPackageTemperature = {"package_temperature", "temp", Quantity::Temperature,
                                           "Temperature of a package-wide sensor: Tctl, Tdie, a CCD or a die"};
const ReadingFamily kSensorLoad = {"sensor_load", "load", Quantity::Load,
                                   "Load of the logical processors under a CCD or die temperature sensor"};
// With an empty word the column is only place, sensor slug and unit, for example "pkg0_tjmax_c".
// The metric is "ardentis_package_temperature_limit_celsius".
const ReadingFamily kTemperatureLimit = {"package_temperature_limit", "", Quantity::Temperature,
                                         "Temperature limit of a package: TjMax or TCaseMax (sensor)"};
const ReadingFamily kThermalDesignPower = {"package_thermal_design_power", "tdp", Quantity::Power,
                                           "Thermal design power of a package"};
const ReadingFamily kPackageClock = {"package_clock", "clock", Quantity::Clock,
                                     "Clock of the package's fastest logical processor"};
const ReadingFamily kPackageMultiplier = {"package_multiplier", "multiplier", Quantity::Multiplier,
                                          "Multiplier of the package's fastest logical processor"};
const ReadingFamily kPackageVoltage = {"package_voltage", "voltage", Quantity::Voltage,
                                       "Highest core voltage (VID) of a package"};
const ReadingFamily kPackageEffectiveClock = {"package_effective_clock", "effective_clock", Quantity::Clock,
                                              "Highest effective (average active) core clock of a package"};
const ReadingFamily kBusClock = {"bus_clock", "bus_clock", Quantity::Clock, "Bus (reference) clock"};
const ReadingFamily kCoreTemperature = {"core_temperature", "temp", Quantity::Temperature, "Temperature of a core"};
const ReadingFamily kCoreLoad = {"core_load", "load", Quantity::Load, "Load of a core, its logical processors' average"};
const ReadingFamily kCoreClock = {"core_clock", "clock", Quantity::Clock, "Clock of a core"};
const ReadingFamily kCoreMultiplier = {"core_multiplier", "multiplier", Quantity::Multiplier, "Multiplier of a core"};
const ReadingFamily kCoreVoltage = {"core_voltage", "voltage", Quantity::Voltage, "Voltage (VID) of a core"};
const ReadingFamily kCoreEffectiveClock = {"core_effective_clock", "effective_clock", Quantity::Clock,
                                           "Effective (average active) clock of a core"};
const ReadingFamily kThreadLoad = {"thread_load", "load", Quantity::Load,
                                   "Load of a logical processor (thread: its number in Linux)"};
const ReadingFamily kThreadEffectiveClock = {"thread_effective_clock", "effective_clock", Quantity::Clock,
                                             "Effective (average active) clock of a logical processor"};

}  // namespace reading_family

std::string DecimalText(int64_t value, int decimals) {
    const bool negative = value < 0;
    // The magnitude is computed in unsigned arithmetic, which wraps modulo 2^64, so even the most
    // negative int64_t gets its true magnitude without signed overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text;
    if (decimals <= 0) {
        // Zero or negative decimals multiply instead: -3 turns 3600000 into "3600000000".
        for (int d = 0; d < -decimals; ++d) magnitude *= 10;
        text = std::to_string(magnitude);
    } else {
        std::string digits = std::to_string(magnitude);
        // Left-pads so at least one whole digit remains. 5 with 3 decimals becomes "0005", which
        // splits into "0" and "005" to give "0.005".
        if (digits.size() <= static_cast<size_t>(decimals)) {
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        }
        std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
        std::string fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        text = fraction.empty() ? whole : whole + "." + fraction;
    }
    // The sign goes on after the digits are built from the magnitude, so -1500 with 3 decimals
    // gives "-1.5".
    return negative && text != "0" ? "-" + text : text;
}
