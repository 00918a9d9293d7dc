// CPUID and MSRs of the processor a request runs on. MSRs go through the kernel's msr driver:
// a read or write it refuses (an MSR the processor lacks, a write a locked-down kernel or
// msr.allow_writes=off forbids) is -EIO, as the module answers an MSR that faults.
#include <cpuid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "driver/host/descriptor_cache.h"
#include "driver/host/host_paths.h"
#include "driver/host/msr_devices.h"
#include "driver/host/request_processor.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

// Room for every processor of most machines, with descriptors to spare for everything else.
constexpr size_t kMsrDevicesKept = 384;

DescriptorCache& MsrDevices() {
    static DescriptorCache devices(kMsrDevicesKept);
    return devices;
}

std::function<int()> OpenMsrDevice(unsigned cpu) {
    return [cpu] {
        const std::string path = MsrDevicePath(cpu);
        int fd = OpenFixed(path.c_str(), O_RDWR);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            fd = OpenFixed(path.c_str(), O_RDONLY);
        }
        return fd >= 0 ? fd : -errno;
    };
}

}  // namespace

int MsrDeviceStatus(unsigned cpu) {
    return MsrDevices().With(cpu, OpenMsrDevice(cpu), [](int fd) { return fd >= 0 ? 0 : fd; });
}

}  // namespace pelmix_host

extern "C" {

void pelmix_cpuid(u32 leaf, u32 subleaf, u32 regs[4]) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}

int ReadMsr(u32 msr, u64* value) {
    if (value == nullptr) {
        return -EIO;
    }
    const unsigned cpu = pelmix_host::RequestProcessor();
    return pelmix_host::MsrDevices().With(cpu, pelmix_host::OpenMsrDevice(cpu), [&](int fd) {
        u64 read = 0;
        if (fd < 0 || pread(fd, &read, sizeof(read), static_cast<off_t>(msr)) != sizeof(read)) {
            return -EIO;
        }
        *value = read;
        return 0;
    });
}

int WriteMsr(u32 msr, u64 value) {
    const unsigned cpu = pelmix_host::RequestProcessor();
    return pelmix_host::MsrDevices().With(cpu, pelmix_host::OpenMsrDevice(cpu), [&](int fd) {
        if (fd < 0 || pwrite(fd, &value, sizeof(value), static_cast<off_t>(msr)) != sizeof(value)) {
            return -EIO;
        }
        return 0;
    });
}

}  // extern "C"
