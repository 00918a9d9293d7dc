#include "platform/lock_holders.h"

#include <algorithm>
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
constexpr uint8_t kGivingBack = 2;  // a dead holder's slot whose share a change gives back

constexpr uint32_t kJournalDone = 0;
constexpr uint32_t kJournalWritten = 1;
// The journal lies behind the mapped slots and is read and written with pread and pwrite: an
// older build of the program cuts the companion back to the slots, which would make a mapped
// journal a fault; cut back, it reads as no journal.
constexpr off_t kJournalOffset = LockHolders::kSlots;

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

// The change in progress, behind the slots.
struct LockHolders::Journal {
    uint32_t state = kJournalDone;  // kJournalWritten while the change is not carried out to its end
    int32_t count = 0;              // the count after the change
    int32_t slot = -1;              // the writer's slot
    uint32_t slotValue = 0;         // and its mark after the change
};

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
        (info.st_size < size && ftruncate(fd, size) != 0)) {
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
    const Journal pending = ReadJournal();
    for (int slot = 0; slot < kSlots; ++slot) {
        // The slot of an unfinished journal is marked when it is carried out.
        const bool journalled = pending.state == kJournalWritten && pending.slot == slot;
        if (slots_[slot] == 0 && !journalled && ClaimSlot(slot)) {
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

LockHolders::Journal LockHolders::ReadJournal() const {
    Journal journal;
    if (pread(fd_, &journal, sizeof journal, kJournalOffset) != static_cast<ssize_t>(sizeof journal)) {
        return Journal{};
    }
    return journal;
}

bool LockHolders::WriteJournal(const Journal& journal) {
    return pwrite(fd_, &journal, sizeof journal, kJournalOffset) == static_cast<ssize_t>(sizeof journal);
}

void LockHolders::Apply(const Journal& journal, int32_t* count) {
    *count = journal.count;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot] == kGivingBack) {
            slots_[slot] = 0;
        }
    }
    if (journal.slot >= 0 && journal.slot < kSlots) {
        slots_[journal.slot] = static_cast<uint8_t>(journal.slotValue);
    }
}

void LockHolders::Recover(int32_t* count) {
    const Journal journal = ReadJournal();
    if (journal.state == kJournalWritten) {
        Apply(journal, count);
        WriteJournal(Journal{});
    }
}

int32_t LockHolders::ChangeCount(int32_t* count, int32_t change) {
    if (slots_ == nullptr) {
        *count = std::max<int32_t>(*count, 0) + change;
        return *count;
    }
    Recover(count);
    // Dead holders' slots are marked first; a holder killed now leaves them marked, which
    // the next change reads as what they are: dead holders' shares still to give back.
    int32_t dead = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot != slot_ && (slots_[slot] == kCounted || slots_[slot] == kGivingBack) && !SlotLockedByOthers(slot)) {
            slots_[slot] = kGivingBack;
            ++dead;
        }
    }
    Journal journal;
    journal.count = std::max<int32_t>(*count - dead, 0) + change;
    journal.slot = slot_;
    journal.slotValue = change > 0 ? kCounted : 0;
    journal.state = kJournalWritten;
    // One write: the journal is there whole or not at all. Without one (no room in /dev/shm)
    // the change is carried out all the same.
    const bool written = WriteJournal(journal);
    Apply(journal, count);
    if (written) {
        WriteJournal(Journal{});
    }
    return *count;
}

bool LockHolders::AnyCounted() const {
    if (slots_ == nullptr) {
        return false;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot] == kCounted || slots_[slot] == kGivingBack) {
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
