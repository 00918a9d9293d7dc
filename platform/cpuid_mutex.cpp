#include "platform/cpuid_mutex.h"

#include "platform/lock_deadline.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The shared-memory object every tool maps under the lock's name (44 bytes).
constexpr size_t kMutexOffset = 0;      // pthread_mutex_t: recursive, process-shared, robust
constexpr size_t kRefCountOffset = 40;  // i32: CPUIDMutex objects, in all processes, that have it open
constexpr size_t kObjectSize = 44;
static_assert(sizeof(pthread_mutex_t) == kRefCountOffset - kMutexOffset,
              "the shared layout needs the x86-64 mutex size");

constexpr mode_t kObjectMode = 0660;

// pthread calls return their error instead of setting errno; perror reads errno.
void ReportPthreadError(int rc, const char* what) {
    errno = rc;
    perror(what);
}

// Process-local stand-ins for the objects of other users, one per name, kept to the end of
// the process (never freed: objects may close during exit in any order).
struct LocalLock {
    pthread_mutex_t mutex;
    bool reported = false;
};

pthread_mutex_t* LocalMutex(const char* objectName, uint32_t owner) {
    static std::mutex* registryLock = new std::mutex;
    static auto* registry = new std::map<std::string, std::unique_ptr<LocalLock>>;
    std::lock_guard<std::mutex> hold(*registryLock);
    auto& entry = (*registry)[objectName];
    if (!entry) {
        entry = std::make_unique<LocalLock>();
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&entry->mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    if (!entry->reported) {
        entry->reported = true;
        std::fprintf(stderr,
                     "ardentis: the lock object \"%s\" belongs to another user (uid %u); it is not used, "
                     "so that user's programs are not kept out\n",
                     objectName, owner);
    }
    return &entry->mutex;
}

}  // namespace

__attribute__((weak)) const char* CPUIDMutexNamePrefix() {
    return "";
}

CPUIDMutex::CPUIDMutex(const std::string& name, bool /*unused*/) {
    snprintf(name_, sizeof(name_), "/%s%s", CPUIDMutexNamePrefix(), name.c_str());
    Open();
}

CPUIDMutex::~CPUIDMutex() {
    // Unlocking a mutex this thread does not hold is an error the C library reports; only a
    // hold of the destroying thread is given back.
    if (HeldByCallingThread()) {
        Unlock();
    }
    Close();
}

bool CPUIDMutex::Open() {
    errno = 0;
    int fd = shm_open(name_, O_RDWR, kObjectMode);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL: of several processes starting together exactly one creates (and initialises)
        // the object; the others open what it created.
        fd = shm_open(name_, O_RDWR | O_CREAT | O_EXCL, kObjectMode);
        if (fd >= 0) {
            created_ = true;
        } else if (errno == EEXIST) {
            fd = shm_open(name_, O_RDWR, kObjectMode);
        }
    }
    if (fd < 0) {
        perror("shm_open");
        return false;
    }
    struct stat owner {};
    if (fstat(fd, &owner) == 0 && !IsTrustedOwner(owner.st_uid)) {
        close(fd);
        UseLocalMutex(owner.st_uid);
        return true;
    }
    fd_ = fd;
    if (ftruncate(fd_, kObjectSize) != 0) {
        perror("ftruncate");
        ReleaseMapping();
        return false;
    }
    void* mapped = mmap(nullptr, kObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (mapped == MAP_FAILED) {
        perror("mmap");
        ReleaseMapping();
        return false;
    }
    mutex_ = reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(mapped) + kMutexOffset);
    refCount_ = reinterpret_cast<int32_t*>(static_cast<char*>(mapped) + kRefCountOffset);

    if (created_ && !InitialiseMutex()) {
        ReleaseMapping();
        shm_unlink(name_);
        return false;
    }
    if (!LockRepairing(nullptr)) {
        ReleaseMapping();
        return false;
    }
    holders_.Open(name_);
    Count(+1);
    holders_.MarkCounted();
    pthread_mutex_unlock(mutex_);
    return true;
}

void CPUIDMutex::UseLocalMutex(uint32_t owner) {
    mutex_ = LocalMutex(name_, owner);
    refCount_ = nullptr;
}

int32_t CPUIDMutex::Count(int32_t change) {
    const int32_t dead = holders_.ReclaimDeadHolders();
    int32_t count = *refCount_ - dead;
    if (count < 0) {
        count = 0;
    }
    count += change;
    *refCount_ = count;
    return count;
}

bool CPUIDMutex::InitialiseMutex() {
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
        rc = pthread_mutex_init(mutex_, &attributes);
        if (rc != 0) {
            ReportPthreadError(rc, "pthread_mutex_init");
            ok = false;
        }
    }
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

bool CPUIDMutex::LockRepairing(const timespec* deadline) {
    const int rc = deadline ? pthread_mutex_timedlock(mutex_, deadline) : pthread_mutex_lock(mutex_);
    if (rc == EOWNERDEAD) {
        // The previous owner died holding the lock; what it guarded is re-read by every user.
        pthread_mutex_consistent(mutex_);
        return true;
    }
    return rc == 0;
}

bool CPUIDMutex::Lock(int timeoutMs) {
    if (mutex_ == nullptr) {
        return false;
    }
    if (timeoutMs == -1) {
        return LockRepairing(nullptr);
    }
    const timespec deadline = ardentis::LockDeadline(timeoutMs);
    return LockRepairing(&deadline);
}

void CPUIDMutex::Unlock() {
    if (mutex_ != nullptr) {
        // A thread that does not own the lock gets EPERM and changes nothing.
        pthread_mutex_unlock(mutex_);
    }
}

int CPUIDMutex::ReferenceCount() const {
    return IsShared() ? __atomic_load_n(refCount_, __ATOMIC_SEQ_CST) : -1;
}

void CPUIDMutex::Close() {
    if (mutex_ == nullptr) {
        return;
    }
    if (!IsShared()) {
        mutex_ = nullptr;  // the stand-in lives on for other objects of the name
        return;
    }
    if (LockRepairing(nullptr)) {
        holders_.MarkUncounted();
        if (Count(-1) <= 0) {
            // Last reference in any process: the object goes away with it.
            holders_.Unlink();
            holders_.Close();
            int rc = pthread_mutex_unlock(mutex_);
            if (rc != 0) {
                ReportPthreadError(rc, "pthread_mutex_unlock");
                return;
            }
            rc = pthread_mutex_destroy(mutex_);
            if (rc != 0) {
                const std::string what = std::string("pthread_mutex_destroy ") + name_;
                ReportPthreadError(rc, what.c_str());
                return;
            }
            if (!UnmapAndClose()) {
                return;
            }
            if (shm_unlink(name_) != 0) {
                perror("shm_unlink");
            }
            return;
        }
        if (!holders_.AnyCounted()) {
            holders_.Unlink();  // only other tools hold the object now
        }
        holders_.Close();
        const int rc = pthread_mutex_unlock(mutex_);
        if (rc != 0) {
            ReportPthreadError(rc, "pthread_mutex_unlock");
            return;
        }
    }
    if (HeldByCallingThread()) {
        // The kernel marks a robust mutex owner-dead through the mapping it was locked by when
        // the holder dies; unmapped while held, it would stay locked for every other process
        // forever. So the mapping stays until the process ends.
        close(fd_);
        fd_ = -1;
        return;
    }
    UnmapAndClose();
}

bool CPUIDMutex::UnmapAndClose() {
    if (munmap(mutex_, kObjectSize) != 0) {
        perror("munmap");
        return false;
    }
    mutex_ = nullptr;
    refCount_ = nullptr;
    if (close(fd_) != 0) {
        perror("close");
        return false;
    }
    fd_ = -1;
    return true;
}

bool CPUIDMutex::HeldByCallingThread() const {
    // glibc keeps the owner's thread id in the mutex while it is locked.
    return mutex_ != nullptr && mutex_->__data.__owner == static_cast<int>(gettid());
}

void CPUIDMutex::ReleaseMapping() {
    if (mutex_ != nullptr) {
        munmap(mutex_, kObjectSize);
        mutex_ = nullptr;
        refCount_ = nullptr;
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}
