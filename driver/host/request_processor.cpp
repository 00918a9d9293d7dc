#include "driver/host/request_processor.h"

#include <sched.h>

#include <cstdlib>

namespace pelmix_host {

namespace {

thread_local int requestProcessor = -1;

// Affinity masks sized for the machine's processor count, whatever it is.
constexpr unsigned kMaskProcessors = 8192;

}  // namespace

unsigned RequestProcessor() {
    if (requestProcessor >= 0) {
        return static_cast<unsigned>(requestProcessor);
    }
    const int now = sched_getcpu();
    return now >= 0 ? static_cast<unsigned>(now) : 0u;
}

ProcessorHold::ProcessorHold() {
    previous_ = requestProcessor;
    const size_t bytes = CPU_ALLOC_SIZE(kMaskProcessors);
    cpu_set_t* mask = CPU_ALLOC(kMaskProcessors);
    int cpu = -1;
    if (mask != nullptr && sched_getaffinity(0, bytes, mask) == 0) {
        if (CPU_COUNT_S(bytes, mask) == 1) {
            for (unsigned i = 0; i < kMaskProcessors; ++i) {
                if (CPU_ISSET_S(i, bytes, mask)) {
                    cpu = static_cast<int>(i);
                    break;
                }
            }
        } else {
            // Pin to where the thread is now until the request is done.
            cpu_set_t* one = CPU_ALLOC(kMaskProcessors);
            const int now = sched_getcpu();
            if (one != nullptr && now >= 0) {
                CPU_ZERO_S(bytes, one);
                CPU_SET_S(static_cast<unsigned>(now), bytes, one);
                if (sched_setaffinity(0, bytes, one) == 0) {
                    restore_ = true;
                    cpu = sched_getcpu();
                }
            }
            CPU_FREE(one);
        }
    }
    if (restore_) {
        mask_ = mask;
        maskBytes_ = static_cast<unsigned>(bytes);
    } else {
        CPU_FREE(mask);
    }
    if (cpu < 0) {
        cpu = sched_getcpu();
    }
    requestProcessor = cpu;
}

ProcessorHold::~ProcessorHold() {
    if (restore_) {
        sched_setaffinity(0, maskBytes_, static_cast<cpu_set_t*>(mask_));
    }
    CPU_FREE(static_cast<cpu_set_t*>(mask_));
    requestProcessor = previous_;
}

}  // namespace pelmix_host
