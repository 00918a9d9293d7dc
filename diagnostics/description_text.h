// Owned description texts: NUL-terminated copies made with new[] and freed with FreeText.
#pragma once

#include <string_view>

namespace ardentis {

// A NUL-terminated copy of text (which may contain no terminator of its own).
char* CopyText(std::string_view text);
// Frees a text made by CopyText; null is allowed.
void FreeText(char* text);

}  // namespace ardentis
