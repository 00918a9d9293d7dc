/*
 * Turns the words of a --log command into LogOptions, returning the first complaint or an empty
 * string. The options are reset first, then the format is taken from "--log=FORMAT" or from a
 * second word that does not start with a dash. The remaining words are walked in order, and an
 * option's value comes either after its "=" or from the following word. Interval text goes through
 * Milliseconds and count text through Count. Both return -1 for anything they reject, so one range
 * check covers malformed and out-of-range input alike.
 */
#include "app/log_options.h"

#include <cstdlib>

namespace {

// 0.1 seconds up to 24 hours, in milliseconds.
constexpr int64_t kShortestIntervalMs = 100;
constexpr int64_t kLongestIntervalMs = 24 * 3600 * 1000;

struct FormatName {
    const char* name;
    LogFormat format;
};

constexpr FormatName kFormats[] = {
    {"csv", LogFormat::Csv},
    {"json", LogFormat::Json},
    {"openmetrics", LogFormat::OpenMetrics},
};

// An exact, case-sensitive match against kFormats; format is left untouched when nothing matches.
bool FormatNamed(const std::string& name, LogFormat& format) {
    for (const auto& entry : kFormats) {
        if (name == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

// Seconds with up to three decimals ("1", "0.5", "2.25") as milliseconds; -1 when not that.
int64_t Milliseconds(const std::string& text) {
    int64_t whole = 0;
    int64_t fraction = 0;
    // -1 means no dot has been seen yet; 0 to 3 counts the digits after it. A second dot or a
    // fourth fraction digit falls through to the reject branch.
    int fractionDigits = -1;
    for (char c : text) {
        if (c == '.' && fractionDigits < 0) {
            fractionDigits = 0;
        } else if (c >= '0' && c <= '9' && fractionDigits < 0) {
            whole = whole * 10 + (c - '0');
            // Checking the whole part while it is still being accumulated stops a long run of
            // digits from overflowing int64_t. Any whole part above this is out of range anyway.
            if (whole > kLongestIntervalMs) return -1;
        } else if (c >= '0' && c <= '9' && fractionDigits < 3) {
            fraction = fraction * 10 + (c - '0');
            ++fractionDigits;
        } else {
            return -1;
        }
    }
    // A dot with no digit after it is refused, so "2." and "." fail, while ".5" is accepted as
    // 500.
    if (text.empty() || text == "." || fractionDigits == 0) return -1;
    // Scales the fraction to thousandths. For "2.25" the fraction is 25 from 2 digits; one
    // multiplication by 10 gives 250, and the result is 2250.
    for (int d = fractionDigits < 0 ? 0 : fractionDigits; d < 3; ++d) fraction *= 10;
    return whole * 1000 + fraction;
}

// A positive whole number; -1 when not that.
int64_t Count(const std::string& text) {
    // At most 12 digits keeps value far below the int64_t limit. Zero is refused by the final
    // test.
    if (text.empty() || text.size() > 12) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? value : -1;
}

}  // namespace

std::string ParseLogOptions(const std::vector<std::string>& args, LogOptions& options) {
    options = LogOptions{};
    size_t next = 1;
    if (args.empty()) {
        return "ardentis: --log expected";
    }
    // rfind at position 0 is a prefix test.
    if (args[0].rfind("--log=", 0) == 0) {
        if (!FormatNamed(args[0].substr(6), options.format)) {
            return "ardentis: unknown log format '" + args[0].substr(6) + "' (csv, json or openmetrics)";
        }
    } else if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
        if (!FormatNamed(args[1], options.format)) {
            return "ardentis: unknown log format '" + args[1] + "' (csv, json or openmetrics)";
        }
        next = 2;
    }
    for (size_t i = next; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        const size_t equals = option.find('=');
        // "--name=value" splits at the first '='; an empty value after the '=' then meets the
        // checks below.
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (option == "--interval" || option == "--count" || option == "--output") {
            if (i + 1 >= args.size()) {
                return "ardentis: " + option + " needs a value";
            }
            value = args[++i];
        }
        if (option == "--interval") {
            options.intervalMs = Milliseconds(value);
            if (options.intervalMs < kShortestIntervalMs || options.intervalMs > kLongestIntervalMs) {
                return "ardentis: --interval takes seconds from 0.1 to 86400, not '" + value + "'";
            }
        } else if (option == "--count") {
            options.count = Count(value);
            if (options.count < 0) {
                return "ardentis: --count takes a whole number above 0, not '" + value + "'";
            }
        } else if (option == "--output") {
            if (value.empty()) {
                return "ardentis: --output needs a file name";
            }
            options.output = value;
        } else if (!option.empty() && option[0] == '-') {
            return "ardentis: unknown option '" + args[i] + "' for --log";
        } else {
            return "ardentis: unexpected argument '" + args[i] + "'";
        }
    }
    return {};
}
