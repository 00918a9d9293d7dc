// Transport of one driver request: open "/dev/pelmix_drv" with the request's mode, one
// ioctl, close. No descriptor is kept between requests.
#pragma once

#include <cstdint>

namespace ardentis {

// Whether the device node exists (a stat of it succeeds).
bool IsDevicePresent();

// Whether this process may use the device node: 0 when it opens for reading, otherwise the
// error number of the open (ENOENT without the node, EACCES when the driver refuses the user).
int DeviceOpenError();

// Sends request `code` (driver/pelmix_ioctl.h) with `record`, which the driver reads and
// writes in place (null for requests without a record). True when ioctl returned 0. False
// without any effect when the node cannot be opened or the code is not a known request.
bool SendDriverRequest(uint32_t code, void* record);

// The open flags request `code` uses (always with O_NONBLOCK); -1 for an unknown code.
int DriverRequestOpenFlags(uint32_t code);

}  // namespace ardentis
