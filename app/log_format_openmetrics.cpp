// The Prometheus/OpenMetrics text exposition: one gauge family per kind of reading, named
// "ardentis_<what>_<base unit>", with package, core, thread and sensor labels as they apply,
// the identification as "ardentis_package_info", and "# EOF" at the end. No timestamps: the
// node exporter's textfile collector refuses them.
#include "app/log_format.h"

#include <map>

namespace {

// Escapes a label value for the exposition text. Backslash, double quote and newline are escaped
// and everything else is kept; the result includes its surrounding quotes.
std::string LabelValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return "\"" + escaped + "\"";
}

// Builds the braced label set in the fixed order package, core, thread, sensor, skipping a
// negative number or an empty sensor. For example, package 0 and core 3 give
// {package="0",core="3"}. A place with none of these gives an empty string, so the sample is
// written without braces.
std::string Labels(const ReadingPlace& place) {
    std::string labels;
    auto add = [&labels](const char* name, const std::string& value) {
        labels += (labels.empty() ? "{" : ",") + std::string(name) + "=" + LabelValue(value);
    };
    if (place.package >= 0) add("package", std::to_string(place.package));
    if (place.core >= 0) add("core", std::to_string(place.core));
    if (place.thread >= 0) add("thread", std::to_string(place.thread));
    if (!place.sensor.empty()) add("sensor", place.sensor);
    return labels.empty() ? labels : labels + "}";
}

std::string FamilyHead(const std::string& name, const char* help) {
    return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

class OpenMetricsFormatter : public LogFormatter {
public:
    explicit OpenMetricsFormatter(const LogReadings& readings) : readings_(readings) {
        // Families in the order of their first reading; each family's samples together.
        std::map<const ReadingFamily*, size_t> familyAt;
        const auto& all = readings_.GetReadings();
        for (size_t i = 0; i < all.size(); ++i) {
            const ReadingFamily* family = all[i].family;
            // emplace returns the index already stored for a family seen before, so a later
            // reading of that family joins its members instead of starting a second HELP/TYPE
            // block. The map is only a lookup; families_ keeps the order of first appearance.
            auto [at, added] = familyAt.emplace(family, families_.size());
            if (added) {
                const std::string name =
                    std::string("ardentis_") + family->metric + "_" + UnitsOf(family->quantity).baseUnit;
                families_.push_back({FamilyHead(name, family->help), {}});
            }
            // Each member keeps its reading's index into record.values and a finished series
            // prefix "name{labels} ". Record then appends only the value and a newline.
            families_[at->second].members.push_back({i, "ardentis_" + std::string(family->metric) + "_" +
                                                             UnitsOf(family->quantity).baseUnit + Labels(all[i].place) + " "});
        }
        // The info family depends only on the packages' identification, so it is built once. It
        // has one sample per package, carrying model, code name and CPUID as labels, with the
        // value 1.
        info_ = FamilyHead("ardentis_package_info", "Identification of a package: model, code name, CPUID signature");
        for (const auto& identity : readings_.GetIdentities()) {
            info_ += "ardentis_package_info{package=" + LabelValue(std::to_string(identity.package)) +
                     ",model=" + LabelValue(identity.model) + ",code_name=" + LabelValue(identity.codeName) +
                     ",cpuid=" + LabelValue(identity.cpuid) + "} 1\n";
        }
    }

    std::string Header() override { return {}; }

    // Each record is a complete exposition on its own: the info family, then every family that has
    // at least one value this time, then "# EOF". A family whose readings are all absent is left
    // out whole rather than written as bare HELP/TYPE lines.
    std::string Record(const LogRecord& record) override {
        std::string text = info_;
        const auto& readings = readings_.GetReadings();
        for (const auto& family : families_) {
            std::string samples;
            for (const auto& member : family.members) {
                if (record.values[member.reading]) {
                    // baseDecimals converts the held thousandths to the base unit. A load of 45250
                    // thousandths of a percent with 5 decimals is written as 0.4525. A clock of
                    // 3600000 with -3 is multiplied and written as 3600000000 hertz.
                    const int decimals = UnitsOf(readings[member.reading].family->quantity).baseDecimals;
                    samples += member.series + DecimalText(*record.values[member.reading], decimals) + "\n";
                }
            }
            if (!samples.empty()) {
                text += family.head + samples;
            }
        }
        return text + "# EOF\n";
    }

private:
    struct Member {
        size_t reading;
        std::string series;  // name and labels, then a space
    };
    struct Family {
        std::string head;
        std::vector<Member> members;
    };

    const LogReadings& readings_;
    std::vector<Family> families_;
    std::string info_;
};

}  // namespace

std::unique_ptr<LogFormatter> MakeOpenMetricsFormatter(const LogReadings& readings) {
    return std::make_unique<OpenMetricsFormatter>(readings);
}
