/*
 * Keeps the trace switch in one atomic flag, seeded from ARDENTIS_DEBUG on first use, and formats
 * each enabled trace line into a buffer before writing it to standard error.
 */
#include "platform/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ardentis {

namespace {

constexpr const char* kTraceVariable = "ARDENTIS_DEBUG";

std::atomic<bool>& Enabled() {
    // The lambda runs once, on the first call, so the environment is read only then.
    static std::atomic<bool> enabled{[] {
        const char* value = std::getenv(kTraceVariable);
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }()};
    return enabled;
}

}  // namespace

bool TraceEnabled() {
    return Enabled().load(std::memory_order_relaxed);
}

void EnableTrace(bool on) {
    Enabled().store(on, std::memory_order_relaxed);
}

void TraceList(const char* format, va_list args) {
    if (!TraceEnabled()) {
        return;
    }
    // One write per line, so that lines of several threads do not mix.
    char line[1024];
    // Lines longer than 1023 characters are cut short by vsnprintf.
    std::vsnprintf(line, sizeof line, format, args);
    std::fprintf(stderr, "%s\n", line);
}

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceList(format, args);
    va_end(args);
}

}  // namespace ardentis
