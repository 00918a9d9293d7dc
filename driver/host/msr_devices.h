// The msr driver's device of each processor, opened on first use and kept (a bounded number).
#pragma once

namespace pelmix_host {

// 0 when /dev/cpu/N/msr opens (read-write where the kernel allows, else read-only), or -errno.
int MsrDeviceStatus(unsigned cpu);

}  // namespace pelmix_host
