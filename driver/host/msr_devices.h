// The msr driver's device of each processor, opened once and kept.
#pragma once

namespace pelmix_host {

// The open descriptor of /dev/cpu/N/msr (read-write where the kernel allows, else read-only),
// or -errno when it cannot be opened.
int MsrDevice(unsigned cpu);

}  // namespace pelmix_host
