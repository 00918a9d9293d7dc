#include "diagnostics/dump_buffer.h"

#include <cstdarg>
#include <cstring>

namespace ardentis {

DumpBuffer::DumpBuffer(FILE* file) : file_(file) {}

void DumpBuffer::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text_, kSize, format, args);
    va_end(args);
}

void DumpBuffer::Append(const char* format, ...) {
    // The length of the text actually held, so that a cut piece leaves no room to write past.
    const size_t length = std::strlen(text_);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text_ + length, kSize - length, format, args);
    va_end(args);
}

void DumpBuffer::Write() { std::fputs(text_, file_); }

void DumpBuffer::PrintAndWrite(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text_, kSize, format, args);
    va_end(args);
    Write();
}

void DumpBuffer::WriteText(const std::string& text) { std::fputs(text.c_str(), file_); }

void DumpBuffer::Clear() { text_[0] = '\0'; }

}  // namespace ardentis
