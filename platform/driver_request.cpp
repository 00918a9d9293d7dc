/*
 * Sends each driver request either to a dispatch function set in this process or through one open,
 * ioctl and close of the device node. ServeRequestsInProcess sets the dispatch pointer; presence
 * checks, open checks and sends read it first, so setting it takes the node out of every path. A
 * request's access mode comes from a table of known codes.
 */
#include "platform/driver_request.h"

#include "driver/pelmix_ioctl.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardentis {

namespace {

struct RequestMode {
    uint32_t code;
    int accessMode;
};

// Each known request code with the access mode its open uses. A code missing from this table
// cannot be sent by either path.
constexpr RequestMode kRequestModes[] = {
    {PELMIX_IOCTL_READ_MSR, O_RDWR},
    {PELMIX_IOCTL_WRITE_MSR, O_WRONLY},
    {PELMIX_IOCTL_READ_PCI, O_RDWR},
    {PELMIX_IOCTL_WRITE_PCI, O_WRONLY},
    {PELMIX_IOCTL_PCI_EXISTS, O_RDWR},
    {PELMIX_IOCTL_DRIVER_VERSION, O_RDONLY},
    {PELMIX_IOCTL_BASE_CLOCK, O_RDWR},
    {PELMIX_IOCTL_READ_PM_TIMER, O_RDONLY},
    {PELMIX_IOCTL_READ_HPET, O_RDONLY},
    {PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, O_RDONLY},
    {PELMIX_IOCTL_LIMIT_MAX_CPUID, O_WRONLY},
    {PELMIX_IOCTL_OC_MAILBOX, O_RDWR},
    {PELMIX_IOCTL_READ_IMPS, O_RDWR},
    {PELMIX_IOCTL_PCI_DEVICE_REGISTERS, O_RDWR},
    {PELMIX_IOCTL_AMD_READ_SMN, O_RDWR},
    {PELMIX_IOCTL_AMD_READ_SMN_RANGE, O_RDWR},
    {PELMIX_IOCTL_AMD_READ_PM_TABLE, O_RDWR},
    {PELMIX_IOCTL_READ_MCHBAR, O_RDWR},
};

InProcessDispatch inProcess = nullptr;

}  // namespace

bool IsDeviceNodePresent() {
    struct stat node {};
    return stat(PELMIX_DEVICE_PATH, &node) == 0;
}

bool IsDevicePresent() {
    return inProcess != nullptr || IsDeviceNodePresent();
}

void ServeRequestsInProcess(InProcessDispatch dispatch) {
    inProcess = dispatch;
}

int DeviceOpenError() {
    if (inProcess != nullptr) {
        return 0;
    }
    const int fd = open(PELMIX_DEVICE_PATH, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The result is never 0 when the open failed, so a failure never reads as success.
        return errno != 0 ? errno : EIO;
    }
    close(fd);
    return 0;
}

int DriverRequestOpenFlags(uint32_t code) {
    for (const RequestMode& mode : kRequestModes) {
        if (mode.code == code) {
            return mode.accessMode | O_NONBLOCK;
        }
    }
    return -1;
}

bool SendDriverRequest(uint32_t code, void* record) {
    const int flags = DriverRequestOpenFlags(code);
    // The code is checked before the in-process branch, so an in-process dispatch receives only
    // codes listed in the table.
    if (flags < 0) {
        return false;
    }
    if (inProcess != nullptr) {
        return inProcess(code, record) == 0;
    }
    const int fd = open(PELMIX_DEVICE_PATH, flags);
    if (fd < 0) {
        return false;
    }
    const int rc = ioctl(fd, static_cast<unsigned long>(code), record);
    close(fd);
    return rc == 0;
}

}  // namespace ardentis
