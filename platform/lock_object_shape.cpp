#include "platform/lock_object_shape.h"

#include <cerrno>
#include <cstdio>

#include <linux/futex.h>

namespace ardentis {

namespace {

// pthread calls return their error instead of setting errno; perror reads errno.
void ReportPthreadError(int rc, const char* what) {
    errno = rc;
    perror(what);
}

// The C library's record of the mutex type and flags, as an initialisation with the lock
// objects' attributes writes it (a destroyed mutex reads -1 there, a zeroed one 0).
int ExpectedKind() {
    static const int kind = [] {
        pthread_mutex_t sample;
        return InitialiseSharedMutex(&sample) ? sample.__data.__kind : -1;
    }();
    return kind;
}

}  // namespace

std::string LockObjectFileProblem(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    if (info.st_size != static_cast<off_t>(kLockObjectSize)) {
        return "is " + std::to_string(info.st_size) + " bytes long, not " + std::to_string(kLockObjectSize);
    }
    return {};
}

bool IsUsableSharedMutex(const pthread_mutex_t* mutex) {
    const int expected = ExpectedKind();
    return expected != -1 && __atomic_load_n(&mutex->__data.__kind, __ATOMIC_ACQUIRE) == expected;
}

int LockOwnerTid(const pthread_mutex_t* mutex) {
    return __atomic_load_n(&mutex->__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_TID_MASK;
}

bool IsLockOwnerGone(const pthread_mutex_t* mutex) {
    const int word = __atomic_load_n(&mutex->__data.__lock, __ATOMIC_ACQUIRE);
    const int tid = word & FUTEX_TID_MASK;
    if (tid == 0 || (word & FUTEX_OWNER_DIED) != 0) {
        return false;
    }
    struct stat info {};
    if (stat("/proc/self", &info) != 0) {
        return false;
    }
    // /proc/<tid> names every thread of the pid namespace, not only the first of a process.
    const std::string path = "/proc/" + std::to_string(tid);
    return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool InitialiseSharedMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    int rc = pthread_mutexattr_init(&attributes);
    if (rc != 0) {
        ReportPthreadError(rc, "pthread_mutexattr_init");
        return false;
    }
    struct Step {
        int (*call)(pthread_mutexattr_t*, int);
        int value;
        const char* name;
    };
    static const Step kSteps[] = {
        {pthread_mutexattr_settype, PTHREAD_MUTEX_RECURSIVE, "pthread_mutexattr_settype"},
        {pthread_mutexattr_setpshared, PTHREAD_PROCESS_SHARED, "pthread_mutexattr_setpshared"},
        {pthread_mutexattr_setrobust, PTHREAD_MUTEX_ROBUST, "pthread_mutexattr_setrobust"},
    };
    bool ok = true;
    for (const Step& step : kSteps) {
        rc = step.call(&attributes, step.value);
        if (rc != 0) {
            ReportPthreadError(rc, step.name);
            ok = false;
            break;
        }
    }
    if (ok) {
        rc = pthread_mutex_init(mutex, &attributes);
        if (rc != 0) {
            ReportPthreadError(rc, "pthread_mutex_init");
            ok = false;
        }
    }
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

}  // namespace ardentis
