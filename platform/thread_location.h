// Where one logical processor sits: package, die, node, complex, core and thread numbers.
#pragma once

#include <cstdint>

// 20 bytes; fields a decomposition does not set stay 0. thread is 0 for a core's first thread.
struct ThreadLocation {
    uint16_t package = 0;
    uint8_t die = 0;
    uint8_t node = 0;
    uint8_t complex = 0;
    uint8_t reserved0 = 0;
    uint16_t core = 0;
    uint8_t thread = 0;
    uint8_t reserved1[11] = {};
};
static_assert(sizeof(ThreadLocation) == 20);
