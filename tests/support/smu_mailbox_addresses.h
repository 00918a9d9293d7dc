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
constexpr SmuMailboxAt kZenMp1{0x3B10528, 0x3B10564, 0x3B10598};
// Raven Ridge and the later APUs; Rembrandt and later answer MP1 at another response register.
constexpr SmuMailboxAt kApuRsmu{0x3B10A20, 0x3B10A80, 0x3B10A88};
constexpr SmuMailboxAt kApuMp1{0x3B10528, 0x3B10564, 0x3B10998};
constexpr SmuMailboxAt kApuMp1V13{0x3B10528, 0x3B10578, 0x3B10998};
constexpr SmuMailboxAt kRavenHsmp{0x3B10A08, 0x3B10A68, 0x3B10A48};
// Matisse, Vermeer, Raphael, Granite Ridge and the server parts.
constexpr SmuMailboxAt kServerRsmu{0x3B10524, 0x3B10570, 0x3B10A40};
constexpr SmuMailboxAt kServerMp1{0x3B10530, 0x3B1057C, 0x3B109C4};
constexpr SmuMailboxAt kServerHsmp{0x3B10534, 0x3B10980, 0x3B109E0};

}  // namespace ardentis::test
