// Processor time accounting of one "cpu" line of /proc/stat: jiffies since boot.
#pragma once

#include <cstdint>

struct CpuTimeSample {
    uint64_t busy = 0;   // every column except idle and iowait
    uint64_t idle = 0;   // idle + iowait
    uint64_t total = 0;  // every column
    bool listed = false; // the file had a line for this processor (offline ones have none)
};
