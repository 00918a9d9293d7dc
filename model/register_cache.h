// Cached register values by register number (an MSR index or a packed PCI address), kept
// sorted in one block of memory: walked in order by every refresh and found by binary search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

template <typename Value>
class RegisterCache {
public:
    struct Entry {
        uint32_t key;
        bool refresh;  // re-read by every refresh
        Value value;
    };

    // Adds the register, or replaces what is kept for it.
    void Put(uint32_t key, bool refresh, Value value) {
        const auto at = LowerBound(key);
        if (at != entries_.end() && at->key == key) {
            *at = Entry{key, refresh, value};
        } else {
            entries_.insert(at, Entry{key, refresh, value});
        }
    }

    // The register's entry, or null when it is not kept.
    Entry* Find(uint32_t key) {
        const auto at = LowerBound(key);
        return at != entries_.end() && at->key == key ? &*at : nullptr;
    }
    const Entry* Find(uint32_t key) const { return const_cast<RegisterCache*>(this)->Find(key); }

    // In register order.
    typename std::vector<Entry>::iterator begin() { return entries_.begin(); }
    typename std::vector<Entry>::iterator end() { return entries_.end(); }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    typename std::vector<Entry>::iterator LowerBound(uint32_t key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const Entry& entry, uint32_t wanted) { return entry.key < wanted; });
    }

    std::vector<Entry> entries_;
};
