/*
 * Formats hexadecimal text and processor lists, and reads little-endian dwords from byte images.
 * SharedLines collects one body per processor, merges processors whose body is identical, and
 * writes each distinct body once in first-added order, prefixed by its compact processor list.
 */
#include "sim/replay/machine_lines.h"

#include <cstdio>

namespace replay {

std::string Hex(uint64_t value, int digits) {
    char text[24];
    // With digits 0 there is no padding: Hex(31) gives "0x1F", and Hex(31, 4) gives "0x001F".
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

uint32_t DwordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

std::string CpuList(const std::vector<int>& cpus, int count) {
    // "all" depends only on the list's size matching count, and never applies to a single
    // processor. Otherwise runs collapse: {0,1,2,4} gives "0-2,4".
    if (static_cast<int>(cpus.size()) == count && count > 1) return "all";
    std::string list;
    for (size_t i = 0; i < cpus.size();) {
        size_t last = i;
        while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
        if (!list.empty()) list += ',';
        list += std::to_string(cpus[i]);
        if (last > i) list += '-' + std::to_string(cpus[last]);
        i = last + 1;
    }
    return list;
}

void SharedLines::Add(int cpu, const std::string& body) {
    // A linear search by exact text keeps the first-added order of bodies, and keeps each body's
    // processors in the order they were added.
    for (auto& [text, cpus] : lines_) {
        if (text == body) {
            cpus.push_back(cpu);
            return;
        }
    }
    lines_.push_back({body, {cpu}});
}

void SharedLines::Write(std::ostream& out) const {
    for (const auto& [text, cpus] : lines_) out << "cpu " << CpuList(cpus, cpuCount_) << ' ' << text << '\n';
}

}  // namespace replay
