// Brand-string clean-up and model-number search on arbitrary text. The input is a brand and a
// pattern separated by the first NUL byte; the brand is also searched with every pattern of
// the name tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/intel_brand_text.h"
#include "engine/intel_name_tables.h"

using namespace ardentis::intel;

namespace {

void CheckFound(const std::string& brand, const char* pattern) {
    std::string number;
    if (!FindModelNumber(brand.c_str(), pattern, &number)) {
        return;
    }
    // What was found is part of the brand and never empty.
    if (number.empty() || brand.find(number) == std::string::npos) {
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
