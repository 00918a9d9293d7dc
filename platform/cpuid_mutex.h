// A named lock shared by every thread and process that opens the same name: a robust,
// recursive, process-shared mutex living in a POSIX shared-memory object "/<name>".
// Other hardware tools on the machine use the same names and the same object layout.
//
// Each process of this program records its share of the object's reference count in a
// companion object (LockHolders), so the shares of processes that died without closing are
// given back by the next one that opens or closes the object.
//
// The mutex of an object is never destroyed: another process may have opened the name a
// moment before the last user left. The last user unlinks the name only; an opener checks,
// with the mutex held, that the name still names the object it mapped, and opens again
// otherwise. A new object is set up completely under a name of its own and then linked to the
// lock name, so no other process ever sees it half made.
//
// An object that is not what the program expects is never locked or waited on: one of a user
// other than root and this process's own (its owner could hold it forever or rewrite it), and
// one that is not a 44-byte regular object holding an initialised lock (written over, cut
// short, its mutex destroyed). The name then stands for a lock of this process only, and a
// line on standard error says so once.
#pragma once

#include "platform/lock_holders.h"

#include <cstdint>
#include <string>

#include <pthread.h>

// Put in front of every lock name to form the shared-memory object name. Empty in the
// program; a test binary that must keep its locks apart from every other process on the
// machine defines its own (that strong definition replaces this weak one).
const char* CPUIDMutexNamePrefix();

// The first lock object of the process that could not be opened: its name ("/" + name) and the
// error number; false when every one opened.
bool FirstLockOpenFailure(std::string* objectName, int* error);

class CPUIDMutex {
public:
    // Opens (or, when it does not exist yet, creates and initialises) "/" + name and counts
    // this object in its reference count. A failure to open the object is recorded (see
    // FirstLockOpenFailure). The bool is not used.
    CPUIDMutex(const std::string& name, bool unused = false);
    // Unlock(), then drop this reference; the last reference unlinks the object.
    ~CPUIDMutex();

    // -1 waits without limit; any other value waits until now + timeoutMs of the real-time
    // clock. A lock whose owner died is repaired and counts as acquired. Recursive within a
    // thread. Without a mutex (the shared memory could not be opened) it fails at once. A wait
    // without limit fails too once the holder is found gone without the lock being marked
    // owner-dead (it would never be given back).
    bool Lock(int timeoutMs);
    // Releases one level of the calling thread's ownership; does nothing without a mutex.
    void Unlock();

    // Whether there is a usable mutex: the shared object's, or the process-local stand-in
    // for an object of another user.
    bool IsOpen() const { return mutex_ != nullptr; }
    // Whether the mutex is the shared object's (false for the process-local stand-in).
    bool IsShared() const { return refCount_ != nullptr; }
    // Whether this object created the shared memory (and so initialised the mutex).
    bool CreatedObject() const { return created_; }
    // Number of open CPUIDMutex objects of this name in all processes; -1 without a shared
    // mutex.
    int ReferenceCount() const;
    // "/" + prefix + name.
    const char* ObjectName() const { return name_; }

    CPUIDMutex(const CPUIDMutex&) = delete;
    CPUIDMutex& operator=(const CPUIDMutex&) = delete;

private:
    enum class Attempt { Done, Again };
    bool Open();
    Attempt OpenOnce();
    // A new object, complete, linked to the name; its descriptor, or -1 with errno (EEXIST
    // when another process linked one first). Removes drafts that died makers left.
    int CreateObject();
    // Whether the name still names the object of fd_.
    bool NamesThisObject() const;
    // Stands in a process-local mutex for an object that is not used, saying why once.
    void UseLocalMutex(const std::string& why);
    // Adds or removes this object's share of the count and gives back those of dead holders;
    // the mutex is held. Returns the count after the change.
    int32_t Count(int32_t change);
    bool LockRepairing(const timespec* deadline);
    void Close();
    void ReleaseMapping();
    bool HeldByCallingThread() const;
    // Held by this thread or another thread of this process.
    bool HeldInThisProcess() const;
    // Unmaps the object and closes its descriptor, reporting a failing call; false then.
    bool UnmapAndClose();

    pthread_mutex_t* mutex_ = nullptr;
    int32_t* refCount_ = nullptr;
    int fd_ = -1;
    char name_[256] = {};
    bool created_ = false;
    bool ownerGone_ = false;  // a wait found the holder gone for good
    LockHolders holders_;
};
