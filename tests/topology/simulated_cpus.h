// Simulated logical processors for this test binary. While a simulation is present, the binary's
// own sysconf(_SC_NPROCESSORS_ONLN), pthread_setaffinity_np and pthread_getaffinity_np answer for
// a machine of any size: pinning only records, per thread, which simulated processors the thread
// may run on. Without a simulation the calls reach the C library unchanged.
#pragma once

#include <cstddef>

namespace simcpu {

struct Options {
    int onlineCpus = 1;
    // Smallest affinity-set size in bytes the simulated kernel accepts (EINVAL below it);
    // 0: one bit per online processor, in whole 8-byte words.
    size_t kernelSetBytes = 0;
    // Error number every affinity read fails with (0: reads succeed).
    int readError = 0;
};

void Present(const Options& options);
void Remove();

// The simulated processor the calling thread runs on: the lowest one it may run on.
int CurrentCpu();
// Number of processors the calling thread may run on.
int AllowedCpuCount();

}  // namespace simcpu
