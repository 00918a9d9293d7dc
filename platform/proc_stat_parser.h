// Reads the "cpu" lines of /proc/stat into time samples indexed by processor: entry 0 is the
// aggregate "cpu" line, entry n + 1 the line "cpuN". Processors without a line (offline) leave
// an entry that is not listed.
#pragma once

#include <istream>
#include <string_view>
#include <vector>

#include "platform/cpu_time_sample.h"

// Highest processor number taken from a label; x86-64 kernels run at most 8192 processors.
inline constexpr unsigned kMaxProcessorNumber = 8191;

// Parses the whole text of the file at once (the refresh path reads it with one read).
std::vector<CpuTimeSample> ParseCpuTimeSamples(std::string_view procStat);
std::vector<CpuTimeSample> ReadCpuTimeSamples(std::istream& procStat);
