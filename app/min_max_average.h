// Running statistics of one temperature line since start (thousandths of a degree).
#pragma once

#include <cstdint>
#include <limits>

struct MinMaxAverage {
    int32_t last = 0;
    int32_t minimum = std::numeric_limits<int32_t>::max();
    int32_t maximum = std::numeric_limits<int32_t>::min();
    int32_t average = 0;
    int64_t sum = 0;
    int64_t count = 0;

    void Add(int32_t value) {
        last = value;
        sum += value;
        count += 1;
        average = count == 0 ? 0 : static_cast<int32_t>(sum / count);
        if (value < minimum) minimum = value;
        if (value > maximum) maximum = value;
    }
};
