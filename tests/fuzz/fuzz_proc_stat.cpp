// /proc/stat parsing and load computation on arbitrary text. The input is two samples
// separated by the first NUL byte (a single sample is compared with itself).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cpu_load.h"
#include "platform/proc_stat_parser.h"

namespace {

std::vector<CpuTimeSample> Parse(const std::string& text) {
    std::istringstream in(text);
    return ReadCpuTimeSamples(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t separator = input.find('\0');
    std::vector<CpuTimeSample> previous = Parse(input.substr(0, separator));
    const std::vector<CpuTimeSample> next =
        separator == std::string::npos ? previous : Parse(input.substr(separator + 1));

    for (const CpuTimeSample& sample : next) {
        if (sample.total != sample.busy + sample.idle) {
            __builtin_trap();
        }
    }
    std::vector<uint64_t> loads(previous.size(), 0);
    AdvanceLoads(previous, next, loads);
    if (loads.size() != next.size() || previous.size() != next.size()) {
        __builtin_trap();
    }
    for (uint64_t load : loads) {
        if (load > kFullLoad) {
            __builtin_trap();
        }
    }
    return 0;
}
