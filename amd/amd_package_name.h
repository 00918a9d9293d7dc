// The name an AMD package is shown by: the brand string without its graphics part ("APU with
// Radeon ..."), its core count word ("Eight-Core"), "Processor" and "(tm)".
#pragma once

#include <string>
#include <string_view>

namespace amd {

std::string PackageNameFromBrand(std::string brand);

// Removes the first occurrence of part, where there is one.
void EraseFirst(std::string& text, std::string_view part);
// Without leading and trailing blanks; blanks only give an empty text.
std::string TrimBlanks(const std::string& text);

}  // namespace amd
