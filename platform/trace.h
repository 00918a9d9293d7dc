// Trace points of the program: lines for a developer looking into a machine, off by default.
// With the environment variable ARDENTIS_DEBUG set to anything but "" or "0" they are written
// to standard error, one line each; standard output never carries them.
#pragma once

#include <cstdarg>

namespace ardentis {

// Whether trace lines are written (read from the environment once, unless EnableTrace said).
bool TraceEnabled();
// Turns the trace on or off for the rest of the process, whatever the environment says.
void EnableTrace(bool on);

// printf-style trace line, without its line break.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace ardentis
