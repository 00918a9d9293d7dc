// The aggregation rules shared by cores, core groups and packages: load is the average of
// the children's loads (integer division), clocks and multiplier are the largest child's.
#pragma once

#include <cstdint>
#include <limits>

namespace ardentis {

// children: a range of (pointer-like) children; get: child -> int64.
template <typename Range, typename Get>
int64_t AverageOf(const Range& children, Get get) {
    int64_t sum = 0;
    int64_t count = 0;
    for (const auto& child : children) {
        sum += get(child);
        ++count;
    }
    return count == 0 ? 0 : sum / count;
}

template <typename Range, typename Get>
int64_t MaximumOf(const Range& children, Get get) {
    int64_t best = std::numeric_limits<int64_t>::min();
    bool any = false;
    for (const auto& child : children) {
        const int64_t value = get(child);
        if (value > best) {
            best = value;
        }
        any = true;
    }
    return any ? best : 0;
}

}  // namespace ardentis
