#include "amd/amd_package_name.h"

#include <array>

namespace amd {

namespace {

// Everything from the first of these on names the graphics, not the processor.
constexpr std::array<std::string_view, 5> kGraphicsMarks = {" APU", " with", " w/", " Radeon", " RADEON"};
constexpr std::string_view kCoreCountDash = "-Core ";
constexpr std::string_view kCoreCountSpace = " Core ";
constexpr size_t kCoreWordLength = 5;  // " Core" after the count word's start
constexpr std::string_view kProcessorWord = " Processor";
constexpr std::string_view kTrademark = "(tm)";

}  // namespace

void EraseFirst(std::string& text, std::string_view part) {
    const size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string PackageNameFromBrand(std::string brand) {
    for (std::string_view mark : kGraphicsMarks) {
        const size_t at = brand.find(mark);
        if (at != std::string::npos) brand.erase(at);
    }
    size_t core = brand.find(kCoreCountDash);
    if (core == std::string::npos) core = brand.find(kCoreCountSpace);
    if (core != std::string::npos) {
        // The count word starts after the last blank at or before the match: " Eight-Core".
        const size_t blank = brand.rfind(' ', core);
        if (blank != std::string::npos) brand.erase(blank, core - blank + kCoreWordLength);
    }
    EraseFirst(brand, kProcessorWord);
    EraseFirst(brand, kTrademark);
    return TrimBlanks(brand);
}

}  // namespace amd
