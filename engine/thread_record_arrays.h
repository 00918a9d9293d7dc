// The per-thread register records and derived states every engine allocates together.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// Allocates count zero-filled records and states; on failure neither is kept and the result
// is false.
template <typename Record, typename State>
bool AllocateThreadRecordArrays(int count, std::unique_ptr<Record[]>& records, std::unique_ptr<State[]>& states) {
    if (count <= 0) {
        return false;
    }
    records.reset(new (std::nothrow) Record[static_cast<size_t>(count)]());
    states.reset(new (std::nothrow) State[static_cast<size_t>(count)]());
    if (!records || !states) {
        records.reset();
        states.reset();
        return false;
    }
    return true;
}
