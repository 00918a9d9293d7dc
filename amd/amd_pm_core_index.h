// The core's slot in the SMU power-management table, kept in the extension area of the
// topology record (0 until the Zen package sets it).
#pragma once

#include "platform/thread_index.h"

#include <cstdint>
#include <cstring>

inline uint16_t GetPmCoreIndex(const CThreadIndex::CThreadInfo& record) {
    uint16_t index;
    std::memcpy(&index, record.extension, sizeof index);
    return index;
}

inline void SetPmCoreIndex(CThreadIndex::CThreadInfo& record, uint16_t index) {
    std::memcpy(record.extension, &index, sizeof index);
}
