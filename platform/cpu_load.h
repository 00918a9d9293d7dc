// Turns two time samples into loads: per entry, the busy share of the jiffies that passed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cpu_time_sample.h"

// Full load in thousandths of a percent.
inline constexpr uint64_t kFullLoad = 100000;

// Updates loads (one per entry, thousandths of a percent) from previous to next, then makes
// next the stored sample. An entry whose total did not advance keeps its load; a processor
// missing from either sample has load 0. loads ends with one entry per entry of next.
void AdvanceLoads(std::vector<CpuTimeSample>& previous, const std::vector<CpuTimeSample>& next,
                  std::vector<uint64_t>& loads);
