// PCI configuration space behind the MCFG windows, served from sysfs: the core reaches
// configuration registers by their ECAM physical address, and the glue turns that address back
// into segment, bus, device, function and offset.
#pragma once

#include <cstdint>

namespace pelmix_host {

enum class ConfigMove {
    NotConfigSpace,  // the range is not (wholly) inside an MCFG window
    Done,            // moved; an absent function reads all ones and ignores writes, as hardware does
    Refused,         // the kernel refused (a locked-down kernel refuses writes)
};

ConfigMove MoveConfigSpace(uint64_t physical, uint8_t* bytes, uint32_t count, bool write);

}  // namespace pelmix_host
