// Which processes of this program share in a lock object's reference count, so that the share
// of a process that died without closing can be given back. The 44-byte lock object is shared
// with other hardware tools and keeps its layout; the record lives in a companion object
// "<object name>.holders" that only this program uses.
//
// The companion holds one byte per slot: 1 while the slot's holder has added itself to the
// reference count. Every CPUIDMutex claims a slot by taking an open-file-description write
// lock on that byte of the companion, which the kernel drops when the holder's process ends,
// however it ends. A slot marked 1 whose byte nobody has locked belongs to a dead holder.
// Every read and write of the companion happens while the lock object's mutex is held.
#pragma once

#include <cstdint>

class LockHolders {
public:
    LockHolders() = default;
    ~LockHolders();

    LockHolders(const LockHolders&) = delete;
    LockHolders& operator=(const LockHolders&) = delete;

    // Opens (or creates) the companion of objectName and claims a free slot; false when that
    // is not possible (the holder then goes untracked, as with other tools).
    bool Open(const char* objectName);

    // Marks dead holders' slots free and returns how many there were: their shares of the
    // reference count, which the caller gives back.
    int32_t ReclaimDeadHolders();

    // Marks this holder's slot as counted / no longer counted.
    void MarkCounted();
    void MarkUncounted();

    // Whether any slot is still counted (by a live holder or a dead one not yet reclaimed).
    bool AnyCounted() const;

    // Unlinks the companion (with the lock object, or when no holder is left).
    void Unlink();
    // Drops the claim and the mapping.
    void Close();

    bool IsOpen() const { return slots_ != nullptr; }
    int Slot() const { return slot_; }

    // Slots per companion.
    static constexpr int kSlots = 4096;

private:
    bool SlotLockedByOthers(int slot) const;
    bool ClaimSlot(int slot);

    int fd_ = -1;
    uint8_t* slots_ = nullptr;
    int slot_ = -1;
    char name_[280] = {};
};

// Whether a file or shared-memory object belongs to a user this process may trust with its
// locks: root or the process's own effective user.
bool IsTrustedOwner(uint32_t uid);
