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
//
// A change of the count (a holder's own share, with the shares of dead holders given back)
// writes the count and several slots; a holder killed half-way must not leave them disagreeing.
// So the change is first written down whole in a journal behind the slots, then carried out;
// whoever finds a journal not carried out to its end (its writer died) carries it out again.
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

    // Adds change (+1 or -1: this holder's share) to *count, gives back the shares of dead
    // holders and marks this holder's slot counted (+1) or not (-1); returns the new count. The
    // lock object's mutex is held. Without a companion only the count changes.
    int32_t ChangeCount(int32_t* count, int32_t change);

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
    struct Journal;
    Journal ReadJournal() const;
    bool WriteJournal(const Journal& journal);
    // Carries out a change: the count, the given-back slots, the writer's slot.
    void Apply(const Journal& journal, int32_t* count);
    // Carries out a journal its writer left unfinished.
    void Recover(int32_t* count);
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
