// SMN addresses of the SMU mailboxes of the simulated AMD machines (command, response, first
// of the six argument registers), as the firmware of each generation places them.
#pragma once

#include <cstdint>

namespace ardentis::test {

struct SmuMailboxAt {
    uint32_t cmd, rsp, args;
};

constexpr SmuMailboxAt kNoMailbox{0, 0, 0};
// Summit Ridge, Whitehaven, Naples, Pinnacle Ridge.
constexpr SmuMailboxAt kZenRsmu{0x3B1051C, 0x3B10568, 0x3B10590};
// Raven Ridge and the later APUs.
constexpr SmuMailboxAt kApuRsmu{0x3B10A20, 0x3B10A80, 0x3B10A88};
// Matisse, Vermeer, Raphael, Granite Ridge and the server parts.
constexpr SmuMailboxAt kServerRsmu{0x3B10524, 0x3B10570, 0x3B10A40};
constexpr SmuMailboxAt kServerMp1{0x3B10530, 0x3B1057C, 0x3B109C4};
constexpr SmuMailboxAt kServerHsmp{0x3B10534, 0x3B10980, 0x3B109E0};

}  // namespace ardentis::test
