// The lexical layer of machine descriptions: lines of words, and the number, byte, key and
// PCI-address forms the directives use. Each parser throws std::runtime_error naming the
// word it could not read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct Line {
    int number = 0;  // of the line's first text line
    std::vector<std::string> words;
};

// Words of each line: blanks separate, "quotes" group, # starts a comment, a trailing
// backslash continues the line. Empty lines are dropped.
std::vector<Line> Tokenize(const std::string& text);

// Decimal or 0x hex, not negative.
uint64_t ParseInteger(const std::string& word);
double ParseReal(const std::string& word);
uint64_t ParseHexField(const std::string& word);
// Hex bytes from words[from] on: "4D 43" or "4D43" (pairs), an optional 0x on each word.
std::vector<uint8_t> ParseBytes(const std::vector<std::string>& words, size_t from);
// A list of numbers and ranges: "0-7,9,12-13" (decimal or 0x hex).
std::vector<uint64_t> ParseList(const std::string& word);
// The same list as processor numbers ("" gives none).
std::vector<int> ParseProcessorList(const std::string& word);
// "key=value" words from words[from] on; other words are flags with the value "".
std::map<std::string, std::string> ParseKeys(const std::vector<std::string>& words, size_t from);
// "BB:DD.F" with hexadecimal bus, device and function, as bus << 8 | device << 3 | function.
uint32_t ParsePciAddress(const std::string& word);

}  // namespace sim
