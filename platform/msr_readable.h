// Process-wide memory of which MSRs could be read: the first question about an MSR reads it
// once on the calling thread's processor; the answer is kept for the life of the process.
#pragma once

#include "platform/kernel_mode.h"
#include "platform/simple_mutex.h"

#include <cstdint>
#include <map>

// Whether ReadMsr of msr succeeded the first time it was asked (through the driver client).
bool IsMsrReadable(uint32_t msr);

namespace ardentis {

class MsrReadabilityCache {
public:
    // The stored answer, or the result of one kernel.ReadMsr(0, msr) on first use.
    bool IsReadable(IKernelMode& kernel, uint32_t msr);

private:
    CSimpleMutex mutex_;
    std::map<uint32_t, bool> readable_;
};

}  // namespace ardentis
