// Transport of one driver request: open "/dev/pelmix_drv" with the request's mode, one
// ioctl, close. No descriptor is kept between requests. Without the node, requests may instead
// be served in this process (the kernel-interface path, driver/host/).
#pragma once

#include <cstdint>

namespace ardentis {

// Whether requests have a driver: the device node exists (a stat of it succeeds), or requests
// are served in process.
bool IsDevicePresent();

// Whether "/dev/pelmix_drv" exists, whatever else serves requests.
bool IsDeviceNodePresent();

// The core's dispatch in this process: a request code and its record, the core's status back
// (0 = success).
using InProcessDispatch = uint32_t (*)(uint32_t code, void* record);

// From now on every request goes to `dispatch` instead of the device node (null: back to the
// node).
void ServeRequestsInProcess(InProcessDispatch dispatch);

// Whether this process may use the driver: 0 when requests are served in process or the node
// opens for reading, otherwise the error number of the open (ENOENT without the node, EACCES
// when the driver refuses the user).
int DeviceOpenError();

// Sends request `code` (driver/pelmix_ioctl.h) with `record`, which the driver reads and
// writes in place (null for requests without a record). True when ioctl returned 0. False
// without any effect when the node cannot be opened or the code is not a known request.
bool SendDriverRequest(uint32_t code, void* record);

// The open flags request `code` uses (always with O_NONBLOCK); -1 for an unknown code.
int DriverRequestOpenFlags(uint32_t code);

}  // namespace ardentis
