// A stop request that background threads poll between sleeps, and that wakes them from those
// sleeps at once: a thread that sleeps between samples notices the request without waiting
// its sleep out.
//
// A sleep is one futex wait on the request word with a deadline. The sleepers share no lock,
// so many threads that wake at the same moment do not queue on one another to get going.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class StopSignal {
public:
    using Clock = std::chrono::steady_clock;

    // Sets the request and wakes every sleeper.
    void Request();

    bool IsRequested() const { return requested_.load() != 0; }

    // Sleeps until the deadline or the request; true when the request has been made.
    bool SleepUntil(Clock::time_point deadline);

    // Sleeps for duration or until the request; true when the request has been made.
    template <class Rep, class Period>
    bool SleepFor(std::chrono::duration<Rep, Period> duration) {
        return SleepUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(duration));
    }

private:
    std::atomic<uint32_t> requested_{0};
};
