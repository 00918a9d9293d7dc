#include "platform/hardware_lock.h"

#include "platform/cpuid_mutex.h"

HardwareLock::HardwareLock(LockKind kind) : mutex_(LockKindObject(kind)) {}

HardwareLock::HardwareLock(LockKind kind, int timeoutMs) : HardwareLock(kind) {
    Lock(timeoutMs);
}

HardwareLock::~HardwareLock() {
    if (locked_) {
        mutex_->Unlock();
    }
}

bool HardwareLock::Lock(int timeoutMs) {
    if (!mutex_) {
        return false;
    }
    // The mutex is recursive: locking twice would need two unlocks, and the guard gives one.
    if (!locked_) {
        locked_ = mutex_->Lock(timeoutMs);
    }
    return locked_;
}
