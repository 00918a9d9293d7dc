// CSV: "time", the packages' identification as text columns, then one column per reading,
// named with its unit ("pkg0_core3_temp_c"); an absent reading is an empty field.
#include "app/log_format.h"

namespace {

// Each double quote is doubled and the whole wrapped: ab"c becomes "ab""c".
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

class CsvFormatter : public LogFormatter {
public:
    explicit CsvFormatter(const LogReadings& readings) : readings_(readings) {}

    // Columns are time, each package's identity fields, then one per reading; Record walks the
    // same lists in the same order so values line up under their names.
    std::string Header() override {
        std::string line = "time";
        for (const auto& identity : readings_.GetIdentities()) {
            for (const auto& [name, text] : IdentityFields(identity)) line += "," + name;
        }
        for (const auto& reading : readings_.GetReadings()) {
            line += "," + ColumnName(reading);
        }
        return line + "\n";
    }

    std::string Record(const LogRecord& record) override {
        std::string line = record.time;
        for (const auto& identity : readings_.GetIdentities()) {
            // Identity names in the header stay unquoted; their texts are quoted on every record.
            for (const auto& [name, text] : IdentityFields(identity)) line += "," + Quoted(text);
        }
        const auto& readings = readings_.GetReadings();
        // record.values is indexed in step with GetReadings, so it needs at least as many entries.
        for (size_t i = 0; i < readings.size(); ++i) {
            line += ',';
            // An absent value still gets its comma, leaving an empty field and keeping the column
            // count.
            if (record.values[i]) {
                // Decimals follow the reading's quantity, so each column has a fixed number of
                // places.
                line += DecimalText(*record.values[i], UnitsOf(readings[i].family->quantity).columnDecimals);
            }
        }
        return line + "\n";
    }

private:
    const LogReadings& readings_;
};

}  // namespace

std::unique_ptr<LogFormatter> MakeCsvFormatter(const LogReadings& readings) {
    return std::make_unique<CsvFormatter>(readings);
}

// JSON and OpenMetrics get their own formatters; CSV, and any value outside the listed cases,
// falls through to the CSV formatter.
std::unique_ptr<LogFormatter> MakeLogFormatter(LogFormat format, const LogReadings& readings) {
    switch (format) {
        case LogFormat::Json: return MakeJsonFormatter(readings);
        case LogFormat::OpenMetrics: return MakeOpenMetricsFormatter(readings);
        case LogFormat::Csv: break;
    }
    return MakeCsvFormatter(readings);
}
