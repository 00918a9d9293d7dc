// Pieces of machine-description text: hexadecimal numbers, processor lists, and lines that
// several processors share, collected per processor and written once with a "cpu LIST" prefix.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace replay {

std::string Hex(uint64_t value, int digits = 0);  // "0x1F", zero-padded to digits
// The little-endian dword at at (zero beyond the end).
uint32_t DwordAt(const std::vector<uint8_t>& bytes, size_t at);
// "3", "0-7", "0,2,4-5", or "all" when the list holds every one of count processors.
std::string CpuList(const std::vector<int>& cpus, int count);

// Line bodies by processor, written in the order they were first added; processors that
// share a body share its line.
class SharedLines {
public:
    explicit SharedLines(int cpuCount) : cpuCount_(cpuCount) {}
    void Add(int cpu, const std::string& body);
    void Write(std::ostream& out) const;

private:
    int cpuCount_;
    std::vector<std::pair<std::string, std::vector<int>>> lines_;
};

}  // namespace replay
