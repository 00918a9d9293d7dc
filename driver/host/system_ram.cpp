#include "driver/host/system_ram.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace pelmix_host {

namespace {

constexpr const char* kSystemRam = "System RAM";
constexpr const char* kSeparator = " : ";

// A hexadecimal number filling exactly text[from, to).
bool Hex(const std::string& text, size_t from, size_t to, uint64_t& value) {
    if (from >= to) {
        return false;
    }
    for (size_t i = from; i < to; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    errno = 0;
    value = std::strtoull(text.c_str() + from, nullptr, 16);
    return errno == 0;
}

}  // namespace

std::vector<MemoryRange> SystemRamFromIomem(const std::string& text) {
    std::vector<MemoryRange> found;
    bool hidden = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t dash = line.find('-');
        const size_t separator = line.find(kSeparator);
        if (line.empty() || line[0] == ' ' || dash == std::string::npos || separator == std::string::npos ||
            dash > separator || line.compare(separator + 3, std::string::npos, kSystemRam) != 0) {
            continue;
        }
        uint64_t first = 0, last = 0;
        if (!Hex(line, 0, dash, first) || !Hex(line, dash + 1, separator, last) || first > last) {
            continue;
        }
        hidden = hidden || last == 0;
        found.push_back({first, last});
    }
    if (found.empty() || hidden) {
        found.assign(1, MemoryRange{0, ~uint64_t(0)});
    }
    return found;
}

bool Touches(const std::vector<MemoryRange>& ranges, uint64_t physical, uint64_t count) {
    if (count == 0) {
        return false;
    }
    const uint64_t last = physical + count - 1;
    if (last < physical) {
        return true;  // a range round the end of the address space is nothing to map
    }
    for (const MemoryRange& range : ranges) {
        if (physical <= range.last && range.first <= last) {
            return true;
        }
    }
    return false;
}

}  // namespace pelmix_host
