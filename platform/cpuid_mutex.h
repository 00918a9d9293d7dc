// A named lock shared by every thread and process that opens the same name: a robust,
// recursive, process-shared mutex living in a POSIX shared-memory object "/<name>".
// Other hardware tools on the machine use the same names and the same object layout.
#pragma once

#include <cstdint>
#include <string>

#include <pthread.h>

// Put in front of every lock name to form the shared-memory object name. Empty in the
// program; a test binary that must keep its locks apart from every other process on the
// machine defines its own (that strong definition replaces this weak one).
const char* CPUIDMutexNamePrefix();

class CPUIDMutex {
public:
    // Opens (or, when it does not exist yet, creates and initialises) "/" + name and counts
    // this object in its reference count. The bool is not used.
    CPUIDMutex(const std::string& name, bool unused = false);
    // Unlock(), then drop this reference; the last reference destroys and unlinks the object.
    ~CPUIDMutex();

    // -1 waits without limit; any other value waits until now + timeoutMs of the real-time
    // clock. A lock whose owner died is repaired and counts as acquired. Recursive within a
    // thread. Without a mutex (the shared memory could not be opened) it fails at once.
    bool Lock(int timeoutMs);
    // Releases one level of the calling thread's ownership; does nothing without a mutex.
    void Unlock();

    // Whether the shared object was opened and mapped and holds a usable mutex.
    bool IsOpen() const { return mutex_ != nullptr; }
    // Whether this object created the shared memory (and so initialised the mutex).
    bool CreatedObject() const { return created_; }
    // Number of open CPUIDMutex objects of this name in all processes; -1 without a mutex.
    int ReferenceCount() const;
    // "/" + prefix + name.
    const char* ObjectName() const { return name_; }

    CPUIDMutex(const CPUIDMutex&) = delete;
    CPUIDMutex& operator=(const CPUIDMutex&) = delete;

private:
    bool Open();
    bool InitialiseMutex();
    bool LockRepairing(const timespec* deadline);
    void Close();
    void ReleaseMapping();
    bool HeldByCallingThread() const;
    // Unmaps the object and closes its descriptor, reporting a failing call; false then.
    bool UnmapAndClose();

    pthread_mutex_t* mutex_ = nullptr;
    int32_t* refCount_ = nullptr;
    int fd_ = -1;
    char name_[256] = {};
    bool created_ = false;
};
