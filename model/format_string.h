// printf-style formatting into a std::string, of any length.
#pragma once

#include <string>

// Formats into out and returns it. out becomes empty when the text cannot be formatted or
// its buffer cannot be allocated.
std::string& FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
