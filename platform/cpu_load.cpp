/*
 * Load per entry is busy jiffies over total jiffies between the two samples, scaled to kFullLoad.
 */
#include "platform/cpu_load.h"

#include <algorithm>

void AdvanceLoads(std::vector<CpuTimeSample>& previous, const std::vector<CpuTimeSample>& next,
                  std::vector<uint64_t>& loads) {
    loads.resize(next.size(), 0);
    const size_t common = std::min(previous.size(), next.size());
    for (size_t i = 0; i < common; ++i) {
        if (!previous[i].listed || !next[i].listed) {
            loads[i] = 0;
            continue;
        }
        const uint64_t busy = next[i].busy - previous[i].busy;
        const uint64_t total = next[i].total - previous[i].total;
        if (total != 0) {
            // Example: 30 busy of 120 jiffies gives 30 * 100000 / 120 = 25000, that is 25%; the
            // cap holds busy above total at kFullLoad.
            loads[i] = std::min(busy * kFullLoad / total, kFullLoad);
        }
    }
    previous = next;
}
