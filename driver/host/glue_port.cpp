// 32-bit port input: the ACPI PM timer, at the port the FADT names. The kernel grants the
// ports to the calling thread (ioperm) and the read is one real 32-bit IN: /dev/port would
// read the port a byte at a time, which a 32-bit timer register does not answer to (and which
// would tear a running count).
#include <sys/io.h>

#include <cerrno>
#include <vector>

#include "driver/host/port_io.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

constexpr u32 kLastPort32 = 0xFFFF - 3;
constexpr unsigned kPortBytes = 4;
// A port nothing answers to: the permission probe asks for it and gives it back.
constexpr unsigned long kProbePort = 0x80;

thread_local std::vector<u32> grantedPorts;

bool Granted(u32 port) {
    for (u32 granted : grantedPorts) {
        if (granted == port) {
            return true;
        }
    }
    if (ioperm(port, kPortBytes, 1) != 0) {
        return false;
    }
    grantedPorts.push_back(port);
    return true;
}

}  // namespace

int PortAccessError() {
    if (ioperm(kProbePort, 1, 1) != 0) {
        return errno;
    }
    ioperm(kProbePort, 1, 0);
    return 0;
}

}  // namespace pelmix_host

extern "C" int ReadPhysicalPort32(u32 port, u32* value) {
    if (value == nullptr || port > pelmix_host::kLastPort32) {
        return -EINVAL;
    }
    if (!pelmix_host::Granted(port)) {
        return -EIO;
    }
    *value = inl(static_cast<unsigned short>(port));
    return 0;
}
