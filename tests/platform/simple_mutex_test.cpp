/*
 * Checks that a CSimpleMutex::CMutexObject whose Lock failed does not unlock, when destroyed, the
 * mutex another thread still holds.
 */
#include "platform/simple_mutex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

TEST(CSimpleMutexTest, ScopedLockWhoseLockFailedReleasesNothing) {
    CSimpleMutex mutex;
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        CSimpleMutex::CMutexObject lock(mutex, true);
        held.set_value();
        release.get_future().wait();
    });
    // The promises order the steps: the holder locks before the attempt and keeps the lock until
    // release is set.
    held.get_future().wait();
    {
        CSimpleMutex::CMutexObject attempt(mutex, false);
        EXPECT_FALSE(attempt.Lock(0));
    }
    // Still held by the other thread.
    CSimpleMutex::CMutexObject probe(mutex, false);
    EXPECT_FALSE(probe.Lock(0));

    release.set_value();
    holder.join();
    EXPECT_TRUE(probe.Lock(0));
}

}  // namespace
