// The register dump's text buffer: every piece of the report is formatted into one 1000-byte
// buffer and written to the report file with fputs. A piece longer than 999 characters is cut.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace ardentis {

class DumpBuffer {
public:
    static constexpr size_t kSize = 1000;

    // file stays open and owned by the caller.
    explicit DumpBuffer(FILE* file);

    // Replaces the buffer's text with the formatted text.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats behind the text already in the buffer, into the room that is left.
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One fputs of the buffer's text; the text stays.
    void Write();
    // Print, then Write.
    void PrintAndWrite(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes a text of any length as it is, past the buffer.
    void WriteText(const std::string& text);
    // Empties the buffer.
    void Clear();

    const char* Text() const { return text_; }
    FILE* File() const { return file_; }

    DumpBuffer(const DumpBuffer&) = delete;
    DumpBuffer& operator=(const DumpBuffer&) = delete;

private:
    FILE* file_;
    char text_[kSize] = {};
};

}  // namespace ardentis
