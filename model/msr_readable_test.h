// Which MSRs the register providers may ask for.
#pragma once

#include <cstdint>
#include <functional>

namespace ardentis {

// Answers whether reading an MSR is allowed; a provider asks before reading it.
using MsrReadableTest = std::function<bool(uint32_t msr)>;

// The process-wide answer: whether the first read of the MSR through the driver succeeded.
bool IsProcessMsrReadable(uint32_t msr);

}  // namespace ardentis
