#include "platform/lock_object_draft.h"

#include "platform/lock_object_shape.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ardentis {

namespace {

constexpr mode_t kDraftMode = 0660;
constexpr const char* kDraftInfix = ".new-";

bool LockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    lock.l_pid = 0;  // required for open-file-description locks
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

int CreateLockObjectDraft(const char* objectName, std::string* draftName) {
    static std::atomic<unsigned> serial{0};
    *draftName = std::string(objectName) + kDraftInfix + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const int fd = shm_open(draftName->c_str(), O_RDWR | O_CREAT | O_EXCL, kDraftMode);
    if (fd >= 0 && !LockWhole(fd)) {
        // Another maker took it for abandoned in the moment before it was locked, and removes
        // it: as if it had never been made.
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

void RemoveAbandonedLockObjectDrafts(const char* objectName) {
    const std::string prefix = std::string(objectName + 1) + kDraftInfix;  // without the slash
    DIR* directory = opendir(kShmDirectory);
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        const std::string name = std::string("/") + entry->d_name;
        const int fd = shm_open(name.c_str(), O_RDWR, 0);
        if (fd < 0) {
            continue;
        }
        if (LockWhole(fd)) {
            shm_unlink(name.c_str());  // its maker is gone
        }
        close(fd);
    }
    closedir(directory);
}

}  // namespace ardentis
