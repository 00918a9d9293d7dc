#include "platform/proc_stat_parser.h"

#include <sstream>
#include <string>

namespace {

// Columns after the label: user nice system idle iowait irq softirq steal guest guest_nice.
constexpr int kColumnsRead = 10;
constexpr int kIdleColumn = 3;
constexpr int kIowaitColumn = 4;

const std::string kCpuPrefix = "cpu";

// Entry index of a label: 0 for "cpu", n + 1 for "cpuN"; -1 for anything else.
long EntryOfLabel(const std::string& label) {
    if (label.compare(0, kCpuPrefix.size(), kCpuPrefix) != 0) {
        return -1;
    }
    if (label.size() == kCpuPrefix.size()) {
        return 0;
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
    return static_cast<long>(number) + 1;
}

CpuTimeSample ReadColumns(std::istringstream& columns) {
    CpuTimeSample sample;
    sample.listed = true;
    for (int column = 0; column < kColumnsRead; ++column) {
        uint64_t jiffies = 0;
        if (!(columns >> jiffies)) {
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

std::vector<CpuTimeSample> ReadCpuTimeSamples(std::istream& procStat) {
    std::vector<CpuTimeSample> samples;
    std::string line;
    while (std::getline(procStat, line)) {
        if (line.compare(0, kCpuPrefix.size(), kCpuPrefix) != 0) {
            continue;
        }
        std::istringstream columns(line);
        std::string label;
        columns >> label;
        const long entry = EntryOfLabel(label);
        if (entry < 0) {
            continue;
        }
        const size_t index = static_cast<size_t>(entry);
        if (samples.size() <= index) {
            samples.resize(index + 1);
        }
        samples[index] = ReadColumns(columns);
    }
    return samples;
}
