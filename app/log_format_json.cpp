// JSON Lines: one object per record with "time", the packages' identification and one key per
// reading present, named as the CSV columns (units in the names); absent readings are left out.
#include "app/log_format.h"

#include <cstdio>

namespace {

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

class JsonFormatter : public LogFormatter {
public:
    // Keys are built once, in reading order, each with its leading comma and trailing colon.
    // keys_[i] then pairs with readings[i] and record.values[i], and Record only has to append the
    // value.
    explicit JsonFormatter(const LogReadings& readings) : readings_(readings) {
        for (const auto& reading : readings_.GetReadings()) {
            keys_.push_back("," + JsonString(ColumnName(reading)) + ":");
        }
    }

    std::string Header() override { return {}; }

    // "time" comes first so that every later field can start with a comma. Identification fields
    // with empty text are skipped, and a reading without a value in this record leaves out its key
    // entirely.
    std::string Record(const LogRecord& record) override {
        std::string line = "{\"time\":" + JsonString(record.time);
        for (const auto& identity : readings_.GetIdentities()) {
            for (const auto& [name, text] : IdentityFields(identity)) {
                if (!text.empty()) line += "," + JsonString(name) + ":" + JsonString(text);
            }
        }
        const auto& readings = readings_.GetReadings();
        for (size_t i = 0; i < readings.size(); ++i) {
            if (record.values[i]) {
                line += keys_[i] + DecimalText(*record.values[i], UnitsOf(readings[i].family->quantity).columnDecimals);
            }
        }
        return line + "}\n";
    }

private:
    const LogReadings& readings_;
    std::vector<std::string> keys_;
};

}  // namespace

std::unique_ptr<LogFormatter> MakeJsonFormatter(const LogReadings& readings) {
    return std::make_unique<JsonFormatter>(readings);
}
