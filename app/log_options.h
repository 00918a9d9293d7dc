// What `ardentis --log` was asked for: the format, the interval, how many records and where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LogFormat {
    Csv,          // a header line, then one line per interval
    Json,         // one JSON object per line (JSON Lines)
    OpenMetrics,  // one text exposition per interval; a file is rewritten, not appended
};

struct LogOptions {
    LogFormat format = LogFormat::Csv;
    int64_t intervalMs = 1000;
    // Records to write; 0 until stopped.
    int64_t count = 0;
    // "-" is standard output.
    std::string output = "-";
};

// The arguments of --log (the words after the program name, "--log" or "--log=FORMAT" first).
// Empty on success; otherwise the one-line complaint, starting "ardentis: ".
std::string ParseLogOptions(const std::vector<std::string>& args, LogOptions& options);
