#include "app/display_text.h"

#include "app/multilingual_gui.h"
#include "model/property.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace display_text {
namespace {

constexpr int kMaxPrecision = 3;

float Thousandths(int64_t value) {
    return static_cast<float>(value) / 1000.0f;
}

std::ostringstream Fixed(int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(std::clamp(precision, 0, kMaxPrecision));
    return out;
}

const char* Text(int id) {
    return MultilingualGui::Instance()->GetText(id);
}

}  // namespace

const char* DegreeUnit() {
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    return utf8 ? "\xC2\xB0" "C" : "C";
}

std::string Temperature(int64_t value, int precision) {
    auto out = Fixed(precision);
    out << Thousandths(value) << DegreeUnit();
    return out.str();
}

std::string TemperatureCell(int64_t value, int precision, bool warning) {
    return " " + Temperature(value, precision) + " " + (warning ? "(!) " : "");
}

std::string Load(int64_t value, int precision) {
    auto out = Fixed(precision);
    out << " " << Thousandths(std::max<int64_t>(value, 0)) << "% ";
    return out.str();
}

std::string Power(int64_t value, int precision) {
    auto out = Fixed(precision);
    out << " ";
    if (value < 0) {
        out << "N/A";
        return out.str();
    }
    const float watts = Thousandths(value);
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
    auto out = Fixed(2);
    out << " " << Thousandths(value) << Text(kTextMHz) << " ";
    return out.str();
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
    std::ostringstream out;
    out << std::fixed << std::setprecision(4);
    out << " " << static_cast<float>(microvolts) / 1000000.0f << " " << Text(kTextVolts) << " ";
    return out.str();
}

std::string ProcessNode(int64_t value) {
    std::ostringstream out;
    out << " ";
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
