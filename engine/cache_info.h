// CacheInfo: the cache levels of one logical processor.
#pragma once

#include <cstdint>

struct CacheLevelInfo {
    uint32_t sizeKb = 0;
    uint32_t ways = 0;
    uint32_t lineSize = 0;
    uint32_t threadsSharing = 0;
    uint32_t coresSharing = 0;
    uint32_t fullyAssociative = 0;  // 0 or 1
};

// Level-1 data, level-1 instruction, level 2, level 3; a level no cache fills stays zero.
struct CacheInfo {
    CacheLevelInfo level1Data;
    CacheLevelInfo level1Instruction;
    CacheLevelInfo level2;
    CacheLevelInfo level3;
};
