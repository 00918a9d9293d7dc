/*
 * Splits dump text into trimmed lines, words and "Label: value" pairs, treating blanks, tabs and
 * carriage returns alike. It parses the report's hexadecimal, decimal, real and frequency forms
 * strictly, and every rejection throws a DumpError carrying the line number. The error message is
 * "line N: reason", with control characters in the reason replaced so the message stays on one
 * line.
 */
#include "sim/replay/dump_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace replay {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct FrequencyUnit {
    const char* name;
    double perMhz;
};
// Factors to MHz: "2.4 GHz" gives 2.4 × 1e3 = 2400 MHz, and "500 KHz" gives 0.5 MHz.
constexpr FrequencyUnit kFrequencyUnits[] = {{"Hz", 1e-6}, {"KHz", 1e-3}, {"MHz", 1.0}, {"GHz", 1e3}};

// Case-insensitive whole-word equality: "mhz" matches "MHz", but "MHzz" and "MH" do not.
bool SameLetters(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

namespace {

// Control characters of a damaged file would break the one-line message.
std::string Printable(std::string text) {
    for (char& c : text) {
        if (c == '\t') c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

const char kMaskedValue[] = "<measured>";

DumpError::DumpError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + Printable(reason)), line_(line) {}

std::string Trim(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// rfind starting at position 0 can only match at the start.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        // Runs of blanks produce no empty words, so leading and trailing blanks add nothing.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool SplitLabel(const std::string& line, std::string& label, std::string& value) {
    // Splits at the first colon, so a value may contain further colons.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    label = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return true;
}

uint64_t ParseHex(const std::string& word, int line, unsigned maxDigits) {
    // The prefix is stripped only when a digit follows, so "0x" alone fails on its 'x'.
    size_t at = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
    const size_t digits = word.size() - at;
    // The digit limit bounds the value. Sixteen digits always fit in 64 bits.
    if (digits == 0 || digits > maxDigits) throw DumpError(line, "'" + word + "' is not a hexadecimal number");
    uint64_t value = 0;
    for (; at < word.size(); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[at])));
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) throw DumpError(line, "'" + word + "' is not a hexadecimal number");
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

uint64_t ParseDecimal(const std::string& word, int line) {
    // Nineteen digits stay below 10^19, which is less than 2^64, so the sum cannot overflow.
    if (word.empty() || word.size() > 19) throw DumpError(line, "'" + word + "' is not a number");
    uint64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') throw DumpError(line, "'" + word + "' is not a number");
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

double ParseReal(const std::string& word, int line) {
    const char* begin = word.c_str();
    char* end = nullptr;
    // An empty word or one with a leading blank gets NAN and no end pointer, so it fails.
    // Negative, infinite and NaN values are rejected too.
    const double value = word.empty() || IsBlank(word[0]) ? NAN : std::strtod(begin, &end);
    if (end != begin + word.size() || !std::isfinite(value) || value < 0)
        throw DumpError(line, "'" + word + "' is not a number");
    return value;
}

double ParseFrequencyMhz(const std::string& text, int line) {
    const std::vector<std::string> words = Words(text);
    // Only the exact form "number unit" is accepted.
    if (words.size() == 2) {
        for (const FrequencyUnit& unit : kFrequencyUnits) {
            if (SameLetters(words[1], unit.name)) return ParseReal(words[0], line) * unit.perMhz;
        }
    }
    throw DumpError(line, "'" + text + "' is not a frequency");
}

}  // namespace replay
