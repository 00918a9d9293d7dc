/*
 * Wraps a default pthread mutex; CMutexObject locks it at most once and unlocks only what it
 * holds.
 */
#include "platform/simple_mutex.h"

#include "platform/lock_deadline.h"

#include <cerrno>

CSimpleMutex::CSimpleMutex() {
    pthread_mutex_init(&mutex_, nullptr);
}

CSimpleMutex::~CSimpleMutex() {
    // Waits for any current holder before destroying, since destroying a locked mutex is
    // undefined.
    pthread_mutex_lock(&mutex_);
    pthread_mutex_unlock(&mutex_);
    pthread_mutex_destroy(&mutex_);
}

CSimpleMutex::CMutexObject::CMutexObject(CSimpleMutex& mutex, bool lockNow) : mutex_(mutex) {
    if (lockNow) {
        Lock(-1);
    }
}

CSimpleMutex::CMutexObject::~CMutexObject() {
    if (held_) {
        pthread_mutex_unlock(&mutex_.mutex_);
    }
}

bool CSimpleMutex::CMutexObject::Lock(int timeoutMs) {
    if (held_) {
        return true;
    }
    int rc = 0;
    if (timeoutMs == -1) {
        rc = pthread_mutex_lock(&mutex_.mutex_);
    } else {
        const timespec deadline = ardentis::LockDeadline(timeoutMs);
        rc = pthread_mutex_timedlock(&mutex_.mutex_, &deadline);
    }
    // On timeout or error held_ stays false and the destructor unlocks nothing.
    held_ = (rc == 0);
    return held_;
}
