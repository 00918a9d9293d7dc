// Trace points of the program. The program keeps no log: its trace sink discards every
// line, but the points stay in the code where a developer would want to look.
#pragma once

namespace ardentis {

// printf-style trace line; the sink discards it.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ardentis
