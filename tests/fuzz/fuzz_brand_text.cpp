// Brand-string clean-up and model-number search on arbitrary text. The input is a brand and a
// pattern separated by the first NUL byte; the brand is also searched with every pattern of
// the name tables.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/intel_brand_text.h"
#include "engine/intel_name_tables.h"

using namespace ardentis::intel;

namespace {

// Whether brand spells number with its last letter as a word in front of the rest
// ("Q 720" for "720Q"), blanks between words being any number of blanks.
bool SpelledLetterFirst(const std::string& brand, const std::string& number) {
    if (number.size() < 2 || !std::isupper(static_cast<unsigned char>(number.back()))) {
        return false;
    }
    std::vector<std::string> words;
    for (size_t at = 0; at < brand.size();) {
        const size_t end = std::min(brand.find(' ', at), brand.size());
        if (end > at) words.push_back(brand.substr(at, end - at));
        at = end + 1;
    }
    const std::string letter(1, number.back());
    const std::string rest = number.substr(0, number.size() - 1);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        // The number starts the next word or follows a dash in it ("Q 7-0" reads as "7-0Q").
        const std::string& next = words[i + 1];
        if (words[i] == letter && (next.rfind(rest, 0) == 0 || next.find("-" + rest) != std::string::npos)) return true;
    }
    return false;
}

void CheckFound(const std::string& brand, const char* pattern) {
    std::string number;
    if (!FindModelNumber(brand.c_str(), pattern, &number)) {
        return;
    }
    // What was found is never empty and is part of the brand, or a number whose letter the
    // brand gives in front of it.
    if (number.empty() || (brand.find(number) == std::string::npos && !SpelledLetterFirst(brand, number))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t separator = input.find('\0');
    const std::string brand = input.substr(0, separator);
    // Patterns with many number fields backtrack a lot; the tables hold one at most.
    const std::string pattern = separator == std::string::npos ? "" : input.substr(separator + 1, 16);

    const std::string clean = CleanBrandString(brand, pattern.c_str());
    if (clean.size() > brand.size() + pattern.size() + 3) {
        __builtin_trap();
    }
    CheckFound(brand, pattern.c_str());
    for (const NameTable& table : NameTables()) {
        for (const NameRow& row : table.rows) {
            if (row.key.brandModel != nullptr) {
                CheckFound(brand, row.key.brandModel);
            }
        }
    }
    return 0;
}
