// What a lock object must be before its mutex is touched: the 44-byte shared-memory object
// that this program and other hardware tools map under a lock name, holding a recursive,
// process-shared, robust mutex at offset 0 and the i32 count of its users at offset 40.
// Anything else (written over by a program that got the descriptor by mistake, cut short,
// a mutex never initialised or destroyed) could keep every waiter waiting for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <pthread.h>
#include <sys/stat.h>

namespace ardentis {

inline constexpr size_t kLockObjectMutexOffset = 0;
inline constexpr size_t kLockObjectCountOffset = 40;
inline constexpr size_t kLockObjectSize = 44;
static_assert(sizeof(pthread_mutex_t) == kLockObjectCountOffset - kLockObjectMutexOffset,
              "the shared layout needs the x86-64 mutex size");

// The directory POSIX shared-memory objects live in; "/NAME" is the file kShmDirectory "/NAME".
inline constexpr const char* kShmDirectory = "/dev/shm";

// Why the object described by info cannot be a lock object (not a regular file, not 44 bytes);
// empty when it can.
std::string LockObjectFileProblem(const struct stat& info);

// Whether the mapped mutex is initialised as a recursive, process-shared, robust mutex (and
// not destroyed).
bool IsUsableSharedMutex(const pthread_mutex_t* mutex);

// The thread id the lock word of a mutex names as its holder; 0 when it is free.
int LockOwnerTid(const pthread_mutex_t* mutex);

// Whether the lock is held by a thread that no longer exists and the kernel did not mark it
// owner-dead (so no waiter will ever get it). False whenever that cannot be told (no /proc).
bool IsLockOwnerGone(const pthread_mutex_t* mutex);

// Initialises a recursive, process-shared, robust mutex; a failing call is reported on standard
// error with its name. False then.
bool InitialiseSharedMutex(pthread_mutex_t* mutex);

}  // namespace ardentis
