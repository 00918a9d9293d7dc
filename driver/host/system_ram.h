// System RAM as /proc/iomem lists it: the ranges the glue never maps, as the module never maps
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmix_host {

struct MemoryRange {
    uint64_t first;
    uint64_t last;  // inclusive, as /proc/iomem writes it
};

// The top-level "System RAM" lines of /proc/iomem's text ("00100000-bfffffff : System RAM").
// Text without any (or with the addresses zeroed, as the kernel shows them to a reader without
// CAP_SYS_ADMIN) gives one range over all memory: then nothing counts as safe to map.
std::vector<MemoryRange> SystemRamFromIomem(const std::string& text);

// Whether [physical, physical + count) touches one of the ranges (a range running round the
// end of the address space counts as touching).
bool Touches(const std::vector<MemoryRange>& ranges, uint64_t physical, uint64_t count);

}  // namespace pelmix_host
