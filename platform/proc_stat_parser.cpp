#include "platform/proc_stat_parser.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace {

// Columns after the label: user nice system idle iowait irq softirq steal guest guest_nice.
constexpr int kColumnsRead = 10;
constexpr int kIdleColumn = 3;
constexpr int kIowaitColumn = 4;

constexpr std::string_view kCpuPrefix = "cpu";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Entry index of a label: 0 for "cpu", n + 1 for "cpuN"; -1 for anything else.
long EntryOfLabel(std::string_view label) {
    if (label.substr(0, kCpuPrefix.size()) != kCpuPrefix) {
        return -1;
    }
    unsigned long number = 0;
    for (size_t i = kCpuPrefix.size(); i < label.size(); ++i) {
        const char c = label[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
        if (number > kMaxProcessorNumber) {
            return -1;
        }
    }
    return label.size() == kCpuPrefix.size() ? 0 : static_cast<long>(number) + 1;
}

// The next blank-separated word of a line, advancing at.
std::string_view NextWord(std::string_view line, size_t& at) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    return line.substr(start, at - start);
}

// A column's count; false for a word that is not a decimal number that fits.
bool ParseJiffies(std::string_view word, uint64_t& value) {
    if (word.empty()) return false;
    value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

CpuTimeSample ReadColumns(std::string_view line, size_t at) {
    CpuTimeSample sample;
    sample.listed = true;
    for (int column = 0; column < kColumnsRead; ++column) {
        uint64_t jiffies = 0;
        if (!ParseJiffies(NextWord(line, at), jiffies)) {
            break;  // older kernels have fewer columns; the missing ones count as 0
        }
        if (column == kIdleColumn || column == kIowaitColumn) {
            sample.idle += jiffies;
        } else {
            sample.busy += jiffies;
        }
        sample.total += jiffies;
    }
    return sample;
}

}  // namespace

std::vector<CpuTimeSample> ParseCpuTimeSamples(std::string_view text) {
    std::vector<CpuTimeSample> samples;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.substr(0, kCpuPrefix.size()) != kCpuPrefix) {
            continue;
        }
        size_t at = 0;
        const long entry = EntryOfLabel(NextWord(line, at));
        if (entry < 0) {
            continue;
        }
        const size_t index = static_cast<size_t>(entry);
        if (samples.size() <= index) {
            samples.resize(index + 1);
        }
        samples[index] = ReadColumns(line, at);
    }
    return samples;
}

std::vector<CpuTimeSample> ReadCpuTimeSamples(std::istream& procStat) {
    std::string text{std::istreambuf_iterator<char>(procStat), std::istreambuf_iterator<char>()};
    return ParseCpuTimeSamples(text);
}
