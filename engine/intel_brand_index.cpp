/*
 * Maps a CPUID brand index to a processor name through two fixed tables searched in order. The
 * remapped names come first, but only for the listed signatures; the general list follows.
 */
#include "engine/intel_brand_index.h"

#include <algorithm>
#include <iterator>

namespace ardentis::intel {

namespace {

struct BrandIndexRow {
    uint32_t index;
    const char* name;
};

// Pentium III (0x6B1) and Pentium 4 (0xF13) parts reuse three indexes for other names.
constexpr uint32_t kRemappedSignatures[] = {0x6B1, 0xF13};
constexpr BrandIndexRow kRemappedNames[] = {
    {3, "Intel Celeron"},
    {11, "Intel Xeon"},
    {14, "Intel Xeon"},
};

constexpr BrandIndexRow kNames[] = {
    {1, "Intel Celeron"},       {2, "Intel Pentium III"},   {3, "Intel Pentium III Xeon"},
    {4, "Intel Pentium III"},   {6, "Intel Pentium III-M"}, {7, "Intel Celeron"},
    {8, "Intel Pentium 4"},     {9, "Intel Pentium 4"},     {10, "Intel Celeron"},
    {11, "Intel Xeon"},         {12, "Intel Xeon"},         {14, "Intel Pentium 4-M"},
    {15, "Intel Celeron"},      {17, "Genuine Intel Processor"}, {18, "Intel Celeron M"},
    {19, "Intel Celeron"},      {20, "Intel Celeron"},      {21, "Intel A100 Series"},
    {22, "Intel Pentium M"},    {23, "Intel Celeron"},
};

// Searches linearly and returns the first row whose index matches, or null. kNames holds each
// index once.
template <size_t N>
const char* Find(const BrandIndexRow (&rows)[N], uint32_t index) {
    const auto row = std::find_if(std::begin(rows), std::end(rows),
                                  [&](const BrandIndexRow& r) { return r.index == index; });
    return row == std::end(rows) ? nullptr : row->name;
}

}  // namespace

const char* GetBrandIndexName(uint32_t signatureRaw, uint32_t brandIndex) {
    if (brandIndex == 0) {
        return nullptr;
    }
    // For example, signature 0xF13 with index 14 gives Intel Xeon, while index 8 is not remapped
    // and falls through to Intel Pentium 4. Indexes 5, 13 and 16 give null.
    if (std::find(std::begin(kRemappedSignatures), std::end(kRemappedSignatures), signatureRaw) !=
        std::end(kRemappedSignatures)) {
        if (const char* name = Find(kRemappedNames, brandIndex)) {
            return name;
        }
    }
    return Find(kNames, brandIndex);
}

}  // namespace ardentis::intel
