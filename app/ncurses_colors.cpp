/*
 * Hands out colour pairs by (foreground, background) and caches each pair it creates, so a
 * repeated request returns the same number.
 */
#include "app/ncurses_colors.h"

#include <ncurses.h>

short NcursesColors::GetPair(short foreground, short background) {
    // The foreground goes in the low 16 bits and the background in the high 16 bits. A background
    // of -1 becomes 0xFFFF in its half, so it stays distinct from colour 0.
    const uint32_t key = static_cast<uint16_t>(foreground) | (static_cast<uint32_t>(static_cast<uint16_t>(background)) << 16);
    const auto known = pairs_.find(key);
    if (known != pairs_.end()) {
        return known->second;
    }
    ++pairCount_;
    if (pairCount_ >= COLOR_PAIRS || init_pair(static_cast<short>(pairCount_), foreground, background) == ERR) {
        return -1;
    }
    const auto pair = static_cast<short>(pairCount_);
    pairs_[key] = pair;
    return pair;
}
