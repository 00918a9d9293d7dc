// The lexical layer of register dumps: lines with their numbers, "Label: value" fields and the
// number forms the report prints. Blanks and tabs are interchangeable, so a dump that went
// through an editor or a mail client still reads. Every parser throws DumpError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace replay {

// A dump that cannot be read: the line (from 1) and what is wrong with it.
class DumpError : public std::runtime_error {
public:
    DumpError(int line, const std::string& reason);
    int Line() const { return line_; }

private:
    int line_;
};

// What a masked copy of a dump (the tests' golden files) shows for a value that moves.
extern const char kMaskedValue[];

// The text without blanks, tabs and carriage returns at either end.
std::string Trim(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
// Words separated by blanks and tabs.
std::vector<std::string> Words(const std::string& text);

// "Label:<blanks>value": the label before the first colon and the value after it, trimmed.
// False when the line has no colon.
bool SplitLabel(const std::string& line, std::string& label, std::string& value);

// Numbers as the report prints them; each throws a DumpError on line naming what it wanted.
uint64_t ParseHex(const std::string& word, int line, unsigned maxDigits = 16);  // "0x1F" or "1F"
uint64_t ParseDecimal(const std::string& word, int line);
double ParseReal(const std::string& word, int line);
// "1000.000 MHz" and the like (Hz, KHz, MHz, GHz), in MHz.
double ParseFrequencyMhz(const std::string& text, int line);

}  // namespace replay
