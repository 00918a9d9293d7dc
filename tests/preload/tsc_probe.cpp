// A program run under scripts/simrun by tsc_trap_test: it reads the time-stamp counter with the
// instructions themselves and prints what it saw, one fact per line.
//   tsc <cpu> <RDTSC> <RDTSCP's counter> <RDTSCP's ECX>   pinned to each processor
//   rate <RDTSC ticks> <clock_gettime nanoseconds>                      across a 100 ms sleep on cpu 0
//   thread <RDTSCP's ECX> <its counter>           in a thread created while pinned to the last processor
//   executed <RDTSC and RDTSCP instructions run>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

int executed = 0;

void Pin(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

uint64_t Rdtsc()
{
    executed++;
    return __rdtsc();
}

uint64_t Rdtscp(unsigned* aux)
{
    executed++;
    return __rdtscp(aux);
}

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

int main()
{
    const int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
    for (int cpu = 0; cpu < cpus; cpu++) {
        Pin(cpu);
        const uint64_t counter = Rdtsc();
        unsigned aux = 0;
        const uint64_t withAux = Rdtscp(&aux);
        std::printf("tsc %d %" PRIu64 " %" PRIu64 " %u\n", cpu, counter, withAux, aux);
    }

    Pin(0);
    const uint64_t startNs = MonotonicNs();
    const uint64_t start = Rdtsc();
    usleep(100000);
    const uint64_t end = Rdtsc();
    std::printf("rate %" PRIu64 " %" PRIu64 "\n", end - start, MonotonicNs() - startNs);

    Pin(cpus - 1);
    std::thread([] {
        unsigned aux = 0;
        const uint64_t counter = Rdtscp(&aux);
        std::printf("thread %u %" PRIu64 "\n", aux, counter);
    }).join();
    std::printf("executed %d\n", executed);
    return 0;
}
