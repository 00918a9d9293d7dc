// Device memory through /dev/mem: uncached shared mappings (O_SYNC) of register blocks and
// firmware areas. Ranges touching system RAM are refused, as the module refuses them.
#pragma once

#include <cstdint>
#include <cstddef>

namespace pelmix_host {

// 0 when /dev/mem opens, else the errno of the refusal (EPERM on a locked-down kernel).
int PhysicalMemoryError();

// Whether [physical, physical + count) touches "System RAM" of /proc/iomem.
bool TouchesSystemRam(uint64_t physical, uint64_t count);

// A mapping of [physical, physical + count), or null with errno set; the pointer is at
// `physical` itself.
void* MapPhysical(uint64_t physical, uint32_t count);
void UnmapPhysical(void* mapping);

}  // namespace pelmix_host
