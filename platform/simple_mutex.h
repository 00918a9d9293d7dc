// Process-local mutex and its scoped lock.
#pragma once

#include <pthread.h>

class CSimpleMutex {
public:
    class CMutexObject {
    public:
        // Locks without limit when lockNow is set.
        CMutexObject(CSimpleMutex& mutex, bool lockNow);
        ~CMutexObject();  // releases the mutex when this object holds it

        // -1 waits without limit; otherwise until now + timeoutMs of the real-time clock.
        bool Lock(int timeoutMs);

        CMutexObject(const CMutexObject&) = delete;
        CMutexObject& operator=(const CMutexObject&) = delete;

    private:
        CSimpleMutex& mutex_;
        bool held_ = false;
    };

    CSimpleMutex();
    ~CSimpleMutex();
    CSimpleMutex(const CSimpleMutex&) = delete;
    CSimpleMutex& operator=(const CSimpleMutex&) = delete;

private:
    pthread_mutex_t mutex_;
};
