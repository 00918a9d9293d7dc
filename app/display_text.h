// The text formats shared by every display element and provider. Numbers are values in
// thousandths of their unit (microvolts for voltages), shown as single-precision floats.
#pragma once

#include <cstdint>
#include <string>

class Property;

namespace display_text {

// fixed(p) of value / 1000, then the degree unit: "45°C" (or "45C" outside UTF-8 locales).
std::string Temperature(int64_t value, int precision);
// " " + temperature + " " + "(!) " when warning.
std::string TemperatureCell(int64_t value, int precision, bool warning);
// " N/A ": a field whose sensor has no reading.
std::string NotAvailableCell();
// " " + max(value, 0) / 1000 + "% ".
std::string Load(int64_t value, int precision);
// " " + number + "W ", " N/A" for a negative value; precision 1 marks [0.05, 0.1) with "<".
std::string Power(int64_t value, int precision);
// " " + number + " Watts ", " N/A" for a negative value.
std::string PowerWatts(int64_t value);
// " " + value / 1000 + "MHz ".
std::string Frequency(int64_t value);
// " 3600.00MHz (100.00 x 36.00) "; the bus and ratio part only when both are non-zero.
std::string FrequencyDetail(int64_t frequency, int64_t bus, int64_t ratio);
// " 1.2500 v " from microvolts.
std::string Voltage(int64_t microvolts);
// " 14 nm ", " 99 pm ", " 1.5 um " from nanometres x 1000.
std::string ProcessNode(int64_t value);
// " " + property text + " ".
std::string PropertyText(Property& property);
// " " + name + " (" + code name + ")".
std::string NameWithCodeName(Property& name, Property& codeName);

// The temperature unit for the terminal's character set.
const char* DegreeUnit();

}  // namespace display_text
