// The Intel processor-name tables: one per processor generation, each covering a set of
// family-model values (or a whole family) and holding rows that pick a code name, and for
// the generations without a descriptive brand string a family name and a model number.
#pragma once

#include "engine/intel_ident_match.h"

#include <cstdint>
#include <span>
#include <string>

namespace ardentis::intel {

enum class NameStyle : uint8_t {
    CleanBrand,  // the cleaned brand string with the code name
    Format,      // "[Mobile ]family[ model][ (codeName)]"
};

struct NameRow {
    IdentKey key;
    NameStyle style;
    const char* codeName = nullptr;
    const char* family = nullptr;  // Format rows
    // Format rows: the model number, or a pattern (key.brandModel) it is read from the brand
    // with; null for none.
    const char* model = nullptr;
    // Format rows: letters the model number carries that its brand spelling leaves out
    // ("Core(TM)2 CPU 6600" is the E6600; "i7 CPU Q 720" is the 720QM).
    const char* modelPrefix = nullptr;
    const char* modelSuffix = nullptr;
};

struct NameTable {
    const char* title;
    std::span<const uint32_t> familyModels;
    uint32_t family;  // non-zero: every value of this processor family
    // Format rows: whether "Mobile " leads mobile processors' names.
    bool mobilePrefix;
    std::span<const NameRow> rows;
};

// The table for a thread; null when its family-model value has none.
const NameTable* FindNameTable(uint32_t signatureRaw, uint32_t familyModel);

// The model number of a Format row for this brand: what its pattern matches, its literal
// model, or "" when it has none.
std::string ModelNumberOf(const NameRow& row, const char* brand);

// Every table, for tests walking them.
std::span<const NameTable> NameTables();

}  // namespace ardentis::intel
