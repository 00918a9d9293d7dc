/*
 * Formats in two passes. vsnprintf on a copy of the arguments measures the text, then a second
 * call writes into a heap buffer of exactly that length plus the terminator.
 */
#include "model/format_string.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

std::string& FormatString(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int length = std::vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);

    out.clear();
    if (length >= 0) {
        const size_t size = static_cast<size_t>(length) + 1;
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
        // The text is kept only when the second pass writes the measured length.
        if (buffer && std::vsnprintf(buffer.get(), size, format, args) == length) {
            out.assign(buffer.get(), static_cast<size_t>(length));
        }
    }
    va_end(args);
    return out;
}
