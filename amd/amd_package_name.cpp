#include "amd/amd_package_name.h"

#include <array>

namespace amd {

namespace {

// Everything from the first of these on names the graphics, not the processor.
constexpr std::array<std::string_view, 5> kGraphicsMarks = {" APU", " with", " w/", " Radeon", " RADEON"};
// The graphics of the PRO parts follow a comma: "AMD PRO A12-8800B R7, 12 Compute Cores 4C+8G".
constexpr std::string_view kComputeCores = " Compute Cores";
constexpr std::string_view kCoreCountDash = "-Core ";
constexpr std::string_view kCoreCountSpace = " Core ";
constexpr size_t kCoreWordLength = 5;  // " Core" after the count word's start
constexpr std::string_view kCoresWord = "-Cores";  // "... 3995WX 64-Cores"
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
    const size_t compute = brand.find(kComputeCores);
    const size_t comma = compute != std::string::npos ? brand.rfind(',', compute) : std::string::npos;
    const size_t graphics = comma != std::string::npos ? brand.rfind(' ', comma) : std::string::npos;
    if (graphics != std::string::npos) brand.erase(graphics);
    size_t core = brand.find(kCoreCountDash);
    if (core == std::string::npos) core = brand.find(kCoreCountSpace);
    if (core != std::string::npos) {
        // The count word starts after the last blank at or before the match: " Eight-Core".
        const size_t blank = brand.rfind(' ', core);
        if (brand.find(' ') >= core) {
            // The count in front: "Dual-Core AMD Opteron(tm) ...", "Dual Core AMD Opteron(tm) ...".
            brand.erase(0, core + kCoreCountDash.size());
        } else if (blank != std::string::npos) {
            brand.erase(blank, core - blank + kCoreWordLength);
        }
    }
    // A count word at the end: "AMD Ryzen Threadripper PRO 3995WX 64-Cores".
    const size_t cores = brand.rfind(kCoresWord);
    if (cores != std::string::npos && cores + kCoresWord.size() == brand.size()) {
        const size_t blank = brand.rfind(' ', cores);
        brand.erase(blank == std::string::npos ? 0 : blank);
    }
    EraseFirst(brand, kProcessorWord);
    EraseFirst(brand, kTrademark);
    return TrimBlanks(brand);
}

}  // namespace amd
