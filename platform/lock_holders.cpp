#include "platform/lock_holders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kCompanionMode = 0660;
constexpr const char* kCompanionSuffix = ".holders";
constexpr uint8_t kCounted = 1;

flock ByteLock(short type, int slot) {
    flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = slot;
    lock.l_len = 1;
    lock.l_pid = 0;  // required for open-file-description locks
    return lock;
}

}  // namespace

bool IsTrustedOwner(uint32_t uid) {
    return uid == 0 || uid == static_cast<uint32_t>(geteuid());
}

LockHolders::~LockHolders() {
    Close();
}

bool LockHolders::Open(const char* objectName) {
    Close();
    if (std::snprintf(name_, sizeof name_, "%s%s", objectName, kCompanionSuffix) >= static_cast<int>(sizeof name_)) {
        return false;
    }
    const int fd = shm_open(name_, O_RDWR | O_CREAT, kCompanionMode);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const off_t size = static_cast<off_t>(kSlots);
    // A companion of another user could free counts that are not dead: it is not used.
    if (fstat(fd, &info) != 0 || !IsTrustedOwner(info.st_uid) ||
        (info.st_size != size && ftruncate(fd, size) != 0)) {
        close(fd);
        return false;
    }
    void* mapped = mmap(nullptr, kSlots, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return false;
    }
    fd_ = fd;
    slots_ = static_cast<uint8_t*>(mapped);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot] != kCounted && ClaimSlot(slot)) {
            slot_ = slot;
            return true;
        }
    }
    Close();
    return false;
}

bool LockHolders::ClaimSlot(int slot) {
    flock lock = ByteLock(F_WRLCK, slot);
    return fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

bool LockHolders::SlotLockedByOthers(int slot) const {
    flock lock = ByteLock(F_WRLCK, slot);
    if (fcntl(fd_, F_OFD_GETLK, &lock) != 0) {
        return true;  // cannot tell: treated as alive, so nothing is freed on a guess
    }
    return lock.l_type != F_UNLCK;
}

int32_t LockHolders::ReclaimDeadHolders() {
    if (slots_ == nullptr) {
        return 0;
    }
    int32_t dead = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot != slot_ && slots_[slot] == kCounted && !SlotLockedByOthers(slot)) {
            slots_[slot] = 0;
            ++dead;
        }
    }
    return dead;
}

void LockHolders::MarkCounted() {
    if (slots_ != nullptr) {
        slots_[slot_] = kCounted;
    }
}

void LockHolders::MarkUncounted() {
    if (slots_ != nullptr) {
        slots_[slot_] = 0;
    }
}

bool LockHolders::AnyCounted() const {
    if (slots_ == nullptr) {
        return false;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot] == kCounted) {
            return true;
        }
    }
    return false;
}

void LockHolders::Unlink() {
    if (name_[0] != '\0') {
        shm_unlink(name_);
    }
}

void LockHolders::Close() {
    if (slots_ != nullptr) {
        munmap(slots_, kSlots);
        slots_ = nullptr;
    }
    if (fd_ >= 0) {
        close(fd_);  // drops the slot's lock
        fd_ = -1;
    }
    slot_ = -1;
}
