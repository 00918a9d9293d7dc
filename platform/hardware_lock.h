// Scoped guard on one of the well-known hardware locks (LockKind).
#pragma once

#include "platform/lock_kind.h"

#include <memory>

class CPUIDMutex;

// The timeout that waits as long as it takes.
inline constexpr int kNoTimeLimit = -1;

class HardwareLock {
public:
    // Takes the kind's lock object; not locked yet.
    explicit HardwareLock(LockKind kind);
    // As above, then Lock(timeoutMs).
    HardwareLock(LockKind kind, int timeoutMs);
    // Unlocks when this guard holds the lock.
    ~HardwareLock();

    // -1 waits without limit, otherwise up to timeoutMs. False for a kind without a lock
    // object. A guard that already holds its lock answers true without locking again.
    bool Lock(int timeoutMs);
    bool IsLocked() const { return locked_; }

    HardwareLock(const HardwareLock&) = delete;
    HardwareLock& operator=(const HardwareLock&) = delete;

private:
    std::shared_ptr<CPUIDMutex> mutex_;
    bool locked_ = false;
};
