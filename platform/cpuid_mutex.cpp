#include "platform/cpuid_mutex.h"

#include "platform/lock_deadline.h"
#include "platform/lock_object_draft.h"
#include "platform/lock_object_shape.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ardentis::kLockObjectCountOffset;
using ardentis::kLockObjectMutexOffset;
using ardentis::kLockObjectSize;

constexpr mode_t kObjectMode = 0660;
// Opening again after the name changed hands: each round means another process replaced the
// object in between; this many in a row are not a race any more.
constexpr int kOpenAttempts = 100;
// How long an object of another tool may look half made (created, not yet sized or
// initialised) before it counts as broken.
constexpr auto kSettleTime = std::chrono::milliseconds(100);
constexpr auto kSettlePoll = std::chrono::milliseconds(2);
// A wait without limit looks at the holder this often, and gives up after finding it gone
// this many times in a row.
constexpr int kWaitSliceMs = 100;
constexpr int kGoneOwnerChecks = 5;

// pthread calls return their error instead of setting errno; perror reads errno.
void ReportPthreadError(int rc, const char* what) {
    errno = rc;
    perror(what);
}

std::string ShmPath(const char* objectName) {
    return std::string(ardentis::kShmDirectory) + objectName;
}

// Process-local stand-ins for the objects that are not used, one per name, kept to the end of
// the process (never freed: objects may close during exit in any order).
struct LocalLock {
    pthread_mutex_t mutex;
    bool reported = false;
};

pthread_mutex_t* LocalMutex(const char* objectName, const std::string& why) {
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
        std::fprintf(stderr, "ardentis: the lock object \"%s\" %s\n", objectName, why.c_str());
    }
    return &entry->mutex;
}

struct OpenFailure {
    std::mutex lock;
    std::string objectName;
    int error = 0;
};

OpenFailure& FirstOpenFailure() {
    static auto* failure = new OpenFailure;
    return *failure;
}

void RecordOpenFailure(const char* objectName, int error) {
    OpenFailure& failure = FirstOpenFailure();
    std::lock_guard<std::mutex> hold(failure.lock);
    if (failure.error == 0) {
        failure.objectName = objectName;
        failure.error = error != 0 ? error : EIO;
    }
}

// Waits while check() finds a problem, up to the settling time; the last problem, or empty.
template <typename Check>
std::string Settled(Check check) {
    const auto end = std::chrono::steady_clock::now() + kSettleTime;
    std::string problem = check();
    while (!problem.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(kSettlePoll);
        problem = check();
    }
    return problem;
}

const char* const kNotUsedLocal =
    "; it is not used: this program's locks on it hold within this process only (remove it when no program "
    "uses it)";

}  // namespace

__attribute__((weak)) const char* CPUIDMutexNamePrefix() {
    return "";
}

bool FirstLockOpenFailure(std::string* objectName, int* error) {
    OpenFailure& failure = FirstOpenFailure();
    std::lock_guard<std::mutex> hold(failure.lock);
    if (failure.error == 0) {
        return false;
    }
    *objectName = failure.objectName;
    *error = failure.error;
    return true;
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
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenOnce() == Attempt::Done) {
            return IsOpen();
        }
    }
    UseLocalMutex("is replaced by other processes again and again while it is opened" + std::string(kNotUsedLocal));
    return true;
}

CPUIDMutex::Attempt CPUIDMutex::OpenOnce() {
    bool created = false;
    int fd = shm_open(name_, O_RDWR, kObjectMode);
    if (fd < 0 && errno == ENOENT) {
        fd = CreateObject();
        // EEXIST: another process linked its object first; ENOENT: the draft was taken for
        // one whose maker had died.
        if (fd < 0 && (errno == EEXIST || errno == ENOENT)) {
            return Attempt::Again;
        }
        created = fd >= 0;
    }
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        RecordOpenFailure(name_, errno);
        if (fd >= 0) {
            close(fd);
        }
        return Attempt::Done;
    }
    if (!IsTrustedOwner(info.st_uid)) {
        close(fd);
        UseLocalMutex("belongs to another user (uid " + std::to_string(info.st_uid) +
                      "); it is not used, so that user's programs are not kept out");
        return Attempt::Done;
    }
    const std::string fileProblem = Settled([&] {
        return fstat(fd, &info) == 0 ? ardentis::LockObjectFileProblem(info) : std::string("cannot be read");
    });
    if (!fileProblem.empty()) {
        close(fd);
        UseLocalMutex(fileProblem + kNotUsedLocal);
        return Attempt::Done;
    }
    void* mapped = mmap(nullptr, kLockObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        RecordOpenFailure(name_, errno);
        close(fd);
        return Attempt::Done;
    }
    fd_ = fd;
    mutex_ = reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(mapped) + kLockObjectMutexOffset);
    refCount_ = reinterpret_cast<int32_t*>(static_cast<char*>(mapped) + kLockObjectCountOffset);
    const std::string mutexProblem = Settled([&] {
        return ardentis::IsUsableSharedMutex(mutex_) ? std::string() : std::string("holds no usable lock (never set up, or destroyed)");
    });
    if (!mutexProblem.empty()) {
        ReleaseMapping();
        UseLocalMutex(mutexProblem + kNotUsedLocal);
        return Attempt::Done;
    }
    // Locked, the object cannot lose its name to a last closer any more; had it lost it
    // already, this process would be counting itself into an object nobody else can find.
    if (!LockRepairing(nullptr)) {
        const int owner = ardentis::LockOwnerTid(mutex_);
        ReleaseMapping();
        if (ownerGone_) {
            UseLocalMutex("is held by a thread that no longer exists (tid " + std::to_string(owner) +
                          ") and is never given back" + kNotUsedLocal);
            return Attempt::Done;
        }
        return Attempt::Again;
    }
    if (!NamesThisObject()) {
        pthread_mutex_unlock(mutex_);
        ReleaseMapping();
        return Attempt::Again;
    }
    created_ = created;
    holders_.Open(name_);
    Count(+1);
    pthread_mutex_unlock(mutex_);
    return Attempt::Done;
}

int CPUIDMutex::CreateObject() {
    ardentis::RemoveAbandonedLockObjectDrafts(name_);
    std::string draft;
    const int fd = ardentis::CreateLockObjectDraft(name_, &draft);
    if (fd < 0) {
        return -1;
    }
    bool ready = ftruncate(fd, kLockObjectSize) == 0;
    if (ready) {
        void* mapped = mmap(nullptr, kLockObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ready = mapped != MAP_FAILED &&
                ardentis::InitialiseSharedMutex(reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(mapped) + kLockObjectMutexOffset));
        if (mapped != MAP_FAILED) {
            munmap(mapped, kLockObjectSize);
        }
    }
    // link fails with EEXIST when the name exists: exactly one of several creators places its
    // object.
    ready = ready && link(ShmPath(draft.c_str()).c_str(), ShmPath(name_).c_str()) == 0;
    const int error = errno;
    shm_unlink(draft.c_str());
    if (!ready) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool CPUIDMutex::NamesThisObject() const {
    struct stat named {};
    struct stat mine {};
    return lstat(ShmPath(name_).c_str(), &named) == 0 && fstat(fd_, &mine) == 0 && named.st_dev == mine.st_dev &&
           named.st_ino == mine.st_ino;
}

void CPUIDMutex::UseLocalMutex(const std::string& why) {
    mutex_ = LocalMutex(name_, why);
    refCount_ = nullptr;
}

int32_t CPUIDMutex::Count(int32_t change) {
    return holders_.ChangeCount(refCount_, change);
}

bool CPUIDMutex::LockRepairing(const timespec* deadline) {
    int rc = 0;
    if (deadline != nullptr) {
        rc = pthread_mutex_timedlock(mutex_, deadline);
    } else {
        // Without limit, but not on a holder that is gone without the kernel marking the lock
        // owner-dead (its thread no longer exists): that lock is never given back.
        int goneChecks = 0;
        do {
            const timespec slice = ardentis::LockDeadline(kWaitSliceMs);
            rc = pthread_mutex_timedlock(mutex_, &slice);
            goneChecks = rc == ETIMEDOUT && ardentis::IsLockOwnerGone(mutex_) ? goneChecks + 1 : 0;
        } while (rc == ETIMEDOUT && goneChecks < kGoneOwnerChecks);
        if (rc == ETIMEDOUT) {
            ownerGone_ = true;
            return false;
        }
    }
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
        if (Count(-1) <= 0) {
            // Last reference in any process: the name goes (the companion first, so that a
            // new object of the name never meets the old companion). The mutex stays as it
            // is: a process may have opened the name a moment ago; it finds the name gone
            // once it holds the lock, and opens again.
            if (NamesThisObject()) {
                holders_.Unlink();
                if (shm_unlink(name_) != 0) {
                    perror("shm_unlink");
                }
            }
        } else if (!holders_.AnyCounted()) {
            holders_.Unlink();  // only other tools hold the object now
        }
        holders_.Close();
        const int rc = pthread_mutex_unlock(mutex_);
        if (rc != 0) {
            ReportPthreadError(rc, "pthread_mutex_unlock");
        }
    }
    if (HeldInThisProcess()) {
        // The kernel marks a robust mutex owner-dead through the mapping it was locked by when
        // the holder dies; unmapped while held (by this thread, or by another thread of the
        // process still at work while it ends), it would stay locked for every other process
        // forever. So the mapping stays until the process ends.
        close(fd_);
        fd_ = -1;
        return;
    }
    UnmapAndClose();
}

bool CPUIDMutex::UnmapAndClose() {
    if (munmap(mutex_, kLockObjectSize) != 0) {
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

bool CPUIDMutex::HeldInThisProcess() const {
    if (HeldByCallingThread()) {
        return true;
    }
    const int owner = ardentis::LockOwnerTid(mutex_);
    struct stat info {};
    return owner != 0 && stat(("/proc/self/task/" + std::to_string(owner)).c_str(), &info) == 0;
}

bool CPUIDMutex::HeldByCallingThread() const {
    // glibc keeps the owner's thread id in the mutex while it is locked.
    return mutex_ != nullptr && mutex_->__data.__owner == static_cast<int>(gettid());
}

void CPUIDMutex::ReleaseMapping() {
    if (mutex_ != nullptr) {
        munmap(mutex_, kLockObjectSize);
        mutex_ = nullptr;
        refCount_ = nullptr;
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}
