// Colour pairs, numbered from 1 in the order of first request.
#pragma once

#include "platform/singleton.h"

#include <cstdint>
#include <map>

class NcursesColors : public Singleton<NcursesColors> {
public:
    // The pair of (foreground, background), created on first request; -1 when the terminal has
    // no room for it or cannot make it. Background -1 is the terminal's default background.
    short GetPair(short foreground, short background = -1);

private:
    uint16_t pairCount_ = 0;
    std::map<uint32_t, short> pairs_;
};
