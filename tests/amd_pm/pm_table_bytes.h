// A power-management table as AmdReadPmTable hands it over: {u32 size, u32 version} and the
// float entries.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>
#include <cstring>
#include <vector>

class PmTableBytes {
public:
    PmTableBytes(uint32_t version, std::vector<float> entries) {
        const uint32_t size = static_cast<uint32_t>(entries.size() * sizeof(float));
        bytes.resize(8 + size);
        std::memcpy(bytes.data(), &size, 4);
        std::memcpy(bytes.data() + 4, &version, 4);
        if (size != 0) std::memcpy(bytes.data() + 8, entries.data(), size);
    }
    // Only the first size bytes of the reply (a short read).
    PmTableBuffer Buffer(uint32_t size) { return {bytes.data(), size}; }
    PmTableBuffer Buffer() { return Buffer(static_cast<uint32_t>(bytes.size())); }

private:
    std::vector<uint8_t> bytes;
};

// entries entries, all 0.0 except the given ones.
inline std::vector<float> Entries(uint32_t count, std::vector<std::pair<uint32_t, float>> set = {}) {
    std::vector<float> entries(count, 0.0f);
    for (const auto& [at, value] : set) entries.at(at) = value;
    return entries;
}
