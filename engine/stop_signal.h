// A stop request that background threads poll between sleeps, and that wakes them from those
// sleeps at once: a thread that sleeps between samples notices the request without waiting
// its sleep out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal {
public:
    // Sets the request and wakes every sleeper.
    void Request() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            requested_.store(true);
        }
        wake_.notify_all();
    }

    bool IsRequested() const { return requested_.load(); }

    // Sleeps for duration or until the request; true when the request has been made.
    template <class Rep, class Period>
    bool SleepFor(std::chrono::duration<Rep, Period> duration) {
        std::unique_lock<std::mutex> guard(mutex_);
        return wake_.wait_for(guard, duration, [this] { return requested_.load(); });
    }

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};
