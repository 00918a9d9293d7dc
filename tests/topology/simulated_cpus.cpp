/*
 * Interposes sysconf, pthread_setaffinity_np and pthread_getaffinity_np by defining them in the
 * test binary. Without a simulation, each call goes to the next definition found through
 * dlsym(RTLD_NEXT). Present and Remove switch the simulation on and off, and both clear only the
 * calling thread's recorded affinity. Because t_allowed is thread_local, a set recorded by one
 * thread is invisible to others, which fall back to every online processor.
 */
#include "simulated_cpus.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

struct Simulation {
    bool present = false;
    simcpu::Options options;
};

Simulation g_simulation;
// Processors the thread may run on; empty: every online processor.
thread_local std::vector<int> t_allowed;

// Looks up the next definition of name after this binary, normally the C library's.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// With the default of 0 for kernelSetBytes, a set needs one 64-bit word per 64 processors. 16
// online processors need 8 bytes, and 65 need 16.
size_t KernelSetBytes() {
    if (g_simulation.options.kernelSetBytes != 0) {
        return g_simulation.options.kernelSetBytes;
    }
    return ((static_cast<size_t>(g_simulation.options.onlineCpus) + 63) / 64) * 8;
}

std::vector<int> Allowed() {
    if (!t_allowed.empty()) {
        return t_allowed;
    }
    std::vector<int> all;
    for (int cpu = 0; cpu < g_simulation.options.onlineCpus; ++cpu) {
        all.push_back(cpu);
    }
    return all;
}

}  // namespace

void simcpu::Present(const Options& options) {
    g_simulation.options = options;
    g_simulation.present = true;
    t_allowed.clear();
}

void simcpu::Remove() {
    g_simulation.present = false;
    t_allowed.clear();
}

// Allowed returns processors in ascending order, so the first is the lowest. With zero online
// processors and nothing recorded, the result is 0.
int simcpu::CurrentCpu() {
    const std::vector<int> allowed = Allowed();
    return allowed.empty() ? 0 : allowed.front();
}

int simcpu::AllowedCpuCount() {
    return static_cast<int>(Allowed().size());
}

extern "C" long sysconf(int name) noexcept {
    if (g_simulation.present && name == _SC_NPROCESSORS_ONLN) {
        return g_simulation.options.onlineCpus;
    }
    // The real function is resolved once, on the first call that is not _SC_NPROCESSORS_ONLN or
    // that comes without a simulation.
    static const auto next = Next<long (*)(int)>("sysconf");
    return next(name);
}

// The thread argument is not consulted, and the set is recorded for the calling thread. Bits at or
// above onlineCpus, or beyond size * 8, are ignored. A set with no online processor is rejected,
// leaving the previous record.
extern "C" int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* set) noexcept {
    if (!g_simulation.present) {
        static const auto next = Next<int (*)(pthread_t, size_t, const cpu_set_t*)>("pthread_setaffinity_np");
        return next(thread, size, set);
    }
    std::vector<int> allowed;
    for (int cpu = 0; cpu < g_simulation.options.onlineCpus && static_cast<size_t>(cpu) < size * 8; ++cpu) {
        if (CPU_ISSET_S(cpu, size, set)) {
            allowed.push_back(cpu);
        }
    }
    if (allowed.empty()) {
        return EINVAL;  // no online processor in the set
    }
    t_allowed = allowed;
    return 0;
}

extern "C" int pthread_getaffinity_np(pthread_t thread, size_t size, cpu_set_t* set) noexcept {
    if (!g_simulation.present) {
        static const auto next = Next<int (*)(pthread_t, size_t, cpu_set_t*)>("pthread_getaffinity_np");
        return next(thread, size, set);
    }
    if (g_simulation.options.readError != 0) {
        return g_simulation.options.readError;
    }
    // The configured read error takes precedence. Only then is the buffer size checked, and the
    // whole caller buffer of size bytes is zeroed before the allowed bits are set.
    if (size < KernelSetBytes()) {
        return EINVAL;
    }
    std::memset(set, 0, size);
    for (int cpu : Allowed()) {
        CPU_SET_S(cpu, size, set);
    }
    return 0;
}
