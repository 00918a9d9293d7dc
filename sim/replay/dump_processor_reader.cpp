// "Timer information" and "Processor information".
#include <map>
#include <optional>

#include "sim/replay/dump_sections.h"

namespace replay {

namespace {

// "<measured>" in a masked copy stands for a value that is not there.
std::optional<double> Measured(const std::string& value, const std::string& unit, int line) {
    // A masked value reads as absent rather than as a number.
    if (value == kMaskedValue) return std::nullopt;
    std::string number = value;
    // The unit must be a suffix of the value: "3600 MHz" with "MHz" leaves "3600", while "3.6 GHz"
    // fails.
    if (number.size() >= unit.size() && number.compare(number.size() - unit.size(), unit.size(), unit) == 0)
        number = Trim(number.substr(0, number.size() - unit.size()));
    else
        throw DumpError(line, "'" + value + "' is not a value in " + Trim(unit));
    return ParseReal(number, line);
}

// "%d (Max %d)": the first number.
int ReadCount(const std::string& value, int line) {
    const std::vector<std::string> w = Words(value);
    // "12 (Max 16)" splits into "12", "(Max" and "16)". The maximum is parsed only to check it and
    // is then dropped.
    if (w.size() != 3 || w[1] != "(Max" || w[2].size() < 2 || w[2].back() != ')')
        throw DumpError(line, "'" + value + "' is not a count \"N (Max M)\"");
    ParseDecimal(w[2].substr(0, w[2].size() - 1), line);
    // The mask keeps the cast to int non-negative.
    return static_cast<int>(ParseDecimal(w[0], line) & 0x7FFFFFFF);
}

// "F MHz (B x R)" or "F MHz"
void ReadSpeed(DumpPackage& package, const std::string& value, int line) {
    // A masked speed leaves speed, bus clock and ratio all unset.
    if (value == kMaskedValue) return;
    // Without "(", substr takes the whole value as the speed.
    const size_t open = value.find('(');
    package.speedMhz = Measured(Trim(value.substr(0, open)), "MHz", line);
    if (open == std::string::npos) return;
    // "3600 MHz (100 x 36)" leaves "100 x 36)", giving bus clock 100 and ratio 36.
    const std::vector<std::string> w = Words(value.substr(open + 1));
    if (w.size() != 3 || w[1] != "x" || w[2].empty() || w[2].back() != ')')
        throw DumpError(line, "'" + value + "' is not a speed \"F MHz (B x R)\"");
    package.busMhz = ParseReal(w[0], line);
    package.ratio = ParseReal(w[2].substr(0, w[2].size() - 1), line);
}

// "Model (Code name)"
void ReadModel(DumpPackage& package, const std::string& value) {
    // rfind takes the last " (", so earlier parentheses stay in the model: "X (Y)" gives model "X"
    // and code name "Y".
    const size_t open = value.rfind(" (");
    if (open != std::string::npos && value.back() == ')') {
        package.model = value.substr(0, open);
        package.codeName = value.substr(open + 2, value.size() - open - 3);
    } else {
        package.model = value;
    }
}

using FieldReader = void (*)(DumpPackage& package, const std::string& value, int line);

const std::map<std::string, FieldReader>& PackageFields() {
    // Built once on first use; each label maps to the reader that fills its field of the current
    // package.
    static const std::map<std::string, FieldReader> fields = {
        {"Cores", [](DumpPackage& p, const std::string& v, int line) { p.cores = ReadCount(v, line); }},
        {"Threads", [](DumpPackage& p, const std::string& v, int line) { p.threads = ReadCount(v, line); }},
        {"Processor model", [](DumpPackage& p, const std::string& v, int) { ReadModel(p, v); }},
        {"Processor name string", [](DumpPackage& p, const std::string& v, int) { p.nameString = v; }},
        {"Platform", [](DumpPackage& p, const std::string& v, int) { p.platform = v; }},
        {"Processor signature",
         [](DumpPackage& p, const std::string& v, int line) {
             // Parsed only to check that it is hex; the text is kept as shown.
             ParseHex(v, line, 8);
             p.signature = v;
         }},
        {"Processor revision", [](DumpPackage& p, const std::string& v, int) { p.revision = v; }},
        {"Process node", [](DumpPackage& p, const std::string& v, int line) { p.processNodeNm = Measured(v, "nm", line); }},
        {"Processor speed", ReadSpeed},
        {"Measured base clock",
         [](DumpPackage& p, const std::string& v, int line) { p.measuredBusMhz = Measured(v, "MHz", line); }},
        {"Measured APIC clock",
         [](DumpPackage& p, const std::string& v, int line) { p.measuredApicMhz = Measured(v, "MHz", line); }},
        {"Maximum TDP", [](DumpPackage& p, const std::string& v, int line) { p.tdpWatts = Measured(v, "Watts", line); }},
    };
    return fields;
}

}  // namespace

void ReadTimerSection(DumpCursor& lines, RegisterDump& dump) {
    // Member pointers let one map entry pick which DumpTimers field a label fills.
    const std::map<std::string, std::optional<double> DumpTimers::*> timers = {
        {"CTL Timer", &DumpTimers::ctlMhz}, {"HPET Timer", &DumpTimers::hpetMhz}, {"PM Timer", &DumpTimers::pmMhz}};
    while (!lines.AtSectionEnd()) {
        const std::string line = lines.Take();
        if (line.empty()) continue;
        std::string label, value;
        const bool labelled = SplitLabel(line, label, value);
        const auto timer = timers.find(label);
        if (!labelled || timer == timers.end()) lines.FailUnknown(line, "the timer information");
        // timer is used only after FailUnknown, which never returns, has ruled out a missing
        // label.
        dump.timers.*(timer->second) = ParseFrequencyMhz(value, lines.Line());
    }
}

void ReadProcessorSection(DumpCursor& lines, RegisterDump& dump) {
    while (!lines.AtSectionEnd()) {
        const std::string line = lines.Take();
        if (line.empty()) continue;
        const std::vector<std::string> words = Words(line);
        // "Package N" starts a new package, and later field lines fill the most recent one.
        if (words[0] == "Package" && words.size() == 2) {
            dump.packages.emplace_back();
            dump.packages.back().package = static_cast<int>(ParseDecimal(words[1], lines.Line()) & 0xFFFF);
            continue;
        }
        std::string label, value;
        const bool labelled = SplitLabel(line, label, value);
        const auto field = PackageFields().find(label);
        if (!labelled || field == PackageFields().end()) lines.FailUnknown(line, "the processor information");
        // An unknown label is reported before a missing "Package" line.
        if (dump.packages.empty()) lines.Fail("a processor line before the first \"Package\" line");
        field->second(dump.packages.back(), value, lines.Line());
    }
}

}  // namespace replay
