#include "engine/stop_signal.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the request word is waited on as a futex");

uint32_t* Word(std::atomic<uint32_t>& word) {
    return reinterpret_cast<uint32_t*>(&word);
}

}  // namespace

void StopSignal::Request() {
    requested_.store(1);
    syscall(SYS_futex, Word(requested_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool StopSignal::SleepUntil(Clock::time_point deadline) {
    // steady_clock is CLOCK_MONOTONIC, the clock of an absolute FUTEX_WAIT_BITSET deadline.
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const timespec until{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count())};
    while (!IsRequested() && Clock::now() < deadline) {
        // Returns at the deadline (ETIMEDOUT), on the request's wake-up, when the word is
        // already set (EAGAIN) or on a signal (EINTR); the loop decides which it was.
        syscall(SYS_futex, Word(requested_), FUTEX_WAIT_BITSET_PRIVATE, 0u, &until, nullptr, FUTEX_BITSET_MATCH_ANY);
    }
    return IsRequested();
}
