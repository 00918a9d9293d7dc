/*
 * Makes NUL-terminated heap copies of string views with new[] and frees them with the matching
 * delete[].
 */
#include "diagnostics/description_text.h"

#include <cstring>

namespace ardentis {

char* CopyText(std::string_view text) {
    char* copy = new char[text.size() + 1];
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void FreeText(char* text) { delete[] text; }

}  // namespace ardentis
