/*
 * Turns values in thousandths into display text: each value is divided by 1000 as a float and
 * printed either through printf into a string or through a fixed-format stream, with the digits
 * clamped to 0 through 3. Unit words come from the multilingual text table, so their wording
 * follows the selected language.
 */
#include "app/display_text.h"

#include "app/multilingual_gui.h"
#include "model/property.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace display_text {
namespace {

// A request for 5 decimals prints 3; a negative one prints 0.
constexpr int kMaxPrecision = 3;

float Thousandths(int64_t value) {
    return static_cast<float>(value) / 1000.0f;
}

// The returned stream is already fixed with the clamped precision, so every float written to it
// takes that many decimals.
std::ostringstream Fixed(int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(std::clamp(precision, 0, kMaxPrecision));
    return out;
}

// printf into a string: these texts are formatted for every field on every refresh, and a
// stream costs more than the number it prints. "%.*f" of a float is what a fixed stream writes.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length needed even when the buffer is too small.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative return is an output error and gives an empty string.
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    // Too long for the buffer: a second pass into a string one byte longer for the terminator,
    // which is then dropped. A 200-character result gives a 201-byte string trimmed to 200.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    return text;
}

int Digits(int precision) {
    return std::clamp(precision, 0, kMaxPrecision);
}

const char* Text(int id) {
    return MultilingualGui::Instance()->GetText(id);
}

}  // namespace

const char* DegreeUnit() {
    const char* codeset = nl_langinfo(CODESET);
    // Only the codeset names "UTF-8" and "utf8" get the degree sign; any other name, or none, gets
    // a plain C.
    const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    return utf8 ? "\xC2\xB0" "C" : "C";
}

std::string Temperature(int64_t value, int precision) {
    // 45300 at precision 1 prints "45.3" followed by the unit.
    return Printed("%.*f%s", Digits(precision), static_cast<double>(Thousandths(value)), DegreeUnit());
}

std::string TemperatureCell(int64_t value, int precision, bool warning) {
    return " " + Temperature(value, precision) + " " + (warning ? "(!) " : "");
}

std::string NotAvailableCell() {
    return " N/A ";
}

std::string Load(int64_t value, int precision) {
    // A negative load prints as 0, as " 0.0% " at precision 1.
    return Printed(" %.*f%% ", Digits(precision), static_cast<double>(Thousandths(std::max<int64_t>(value, 0))));
}

std::string Power(int64_t value, int precision) {
    auto out = Fixed(precision);
    out << " ";
    if (value < 0) {
        out << "N/A";
        return out.str();
    }
    const float watts = Thousandths(value);
    // At one decimal 0.07 W would print "0.1W"; the "<" makes it " <0.1W ". Below 0.05 it prints
    // 0.0.
    if (precision == 1 && watts >= 0.05f && watts < 0.1f) {
        out << "<";
    }
    out << watts << "W ";
    return out.str();
}

std::string PowerWatts(int64_t value) {
    auto out = Fixed(1);
    out << " ";
    if (value < 0) {
        out << "N/A";
        return out.str();
    }
    out << Thousandths(value) << " " << Text(kTextWatts) << " ";
    return out.str();
}

std::string Frequency(int64_t value) {
    // 3600000 prints " 3600.00" followed by the table's MHz text.
    return Printed(" %.2f%s ", static_cast<double>(Thousandths(value)), Text(kTextMHz));
}

std::string FrequencyDetail(int64_t frequency, int64_t bus, int64_t ratio) {
    auto out = Fixed(2);
    out << " " << Thousandths(frequency) << Text(kTextMHz);
    if (ratio != 0 && bus != 0) {
        out << " (" << Thousandths(bus) << " x " << Thousandths(ratio) << ")";
    }
    out << " ";
    return out.str();
}

std::string Voltage(int64_t microvolts) {
    // Four decimals of volts: 1250000 prints " 1.2500 " and the volts text.
    return Printed(" %.4f %s ", static_cast<double>(static_cast<float>(microvolts) / 1000000.0f), Text(kTextVolts));
}

std::string ProcessNode(int64_t value) {
    std::ostringstream out;
    out << " ";
    // Up to 99 the raw value is printed as picometres; above 999999 it is divided by a million as
    // micrometres; otherwise by 1000 as nanometres. 14000 gives " 14 nm ", 1500000 gives " 1.5 um
    // ".
    if (value <= 99) {
        out << value << " pm ";
    } else if (value > 999999) {
        out << static_cast<float>(value) / 1000000.0f << " um ";
    } else {
        out << static_cast<float>(value) / 1000.0f << " nm ";
    }
    return out.str();
}

std::string PropertyText(Property& property) {
    return " " + property.ToString() + " ";
}

std::string NameWithCodeName(Property& name, Property& codeName) {
    return " " + name.ToString() + " (" + codeName.ToString() + ")";
}

}  // namespace display_text
