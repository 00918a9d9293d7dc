// A program run under scripts/simrun by tsc_trap_test: it reads the time-stamp counter with the
// instructions themselves and prints what it saw, one fact per line.
//   tsc <cpu> <RDTSC> <RDTSCP's counter> <RDTSCP's ECX>   pinned to each processor
//   rate <RDTSC ticks> <clock_gettime nanoseconds>                      across a 100 ms sleep on cpu 0
//   thread <RDTSCP's ECX> <its counter>           in a thread created while pinned to the last processor
//   executed <RDTSC and RDTSCP instructions run>
//   clockstack <bytes> <bytes>   stack written by a thread that only reads the monotonic clock,
//                                through the C library and through the system call itself
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int kClockReads = 4;

void* ReadClockThroughTheLibrary(void*)
{
    for (int i = 0; i < kClockReads; i++)
        MonotonicNs();
    return nullptr;
}

void* ReadClockThroughTheSystemCall(void*)
{
    for (int i = 0; i < kClockReads; i++) {
        timespec now{};
        syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    }
    return nullptr;
}

// The bytes of its stack a thread running body wrote: the stack is filled with a pattern
// first, and the deepest byte that changed tells.
size_t StackWrittenBy(void* (*body)(void*))
{
    constexpr size_t kBytes = 256 * 1024;
    constexpr unsigned char kPattern = 0xA5;
    auto* stack = static_cast<unsigned char*>(std::aligned_alloc(4096, kBytes));
    if (stack == nullptr)
        return 0;
    std::memset(stack, kPattern, kBytes);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kBytes);
    pthread_t thread;
    size_t written = 0;
    if (pthread_create(&thread, &attributes, body, nullptr) == 0) {
        pthread_join(thread, nullptr);
        size_t lowest = 0;
        while (lowest < kBytes && stack[lowest] == kPattern)
            lowest++;
        written = kBytes - lowest;
    }
    pthread_attr_destroy(&attributes);
    std::free(stack);
    return written;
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
    // Both ways once here first, so that neither thread resolves a symbol on its stack.
    ReadClockThroughTheLibrary(nullptr);
    ReadClockThroughTheSystemCall(nullptr);
    const size_t throughLibrary = StackWrittenBy(ReadClockThroughTheLibrary);
    const size_t throughSystemCall = StackWrittenBy(ReadClockThroughTheSystemCall);
    std::printf("clockstack %zu %zu\n", throughLibrary, throughSystemCall);
    std::printf("executed %d\n", executed);
    return 0;
}
