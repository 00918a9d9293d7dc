// A dump buffer whose file is memory, for tests of the report's pieces.
#pragma once

#include "diagnostics/dump_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

class DumpCapture {
public:
    DumpCapture() : file_(open_memstream(&data_, &size_)), out(file_) {}
    ~DumpCapture() {
        std::fclose(file_);
        std::free(data_);
    }

    // Everything written so far.
    std::string Text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* file_;

public:
    ardentis::DumpBuffer out;
};
