// CPUID and MSRs of the processor a request runs on. MSRs go through the kernel's msr driver:
// a read or write it refuses (an MSR the processor lacks, a write a locked-down kernel or
// msr.allow_writes=off forbids) is -EIO, as the module answers an MSR that faults.
#include <cpuid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "driver/host/host_paths.h"
#include "driver/host/msr_devices.h"
#include "driver/host/request_processor.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

int MsrDevice(unsigned cpu) {
    static std::mutex lock;
    static std::unordered_map<unsigned, int> devices;
    std::lock_guard<std::mutex> guard(lock);
    auto known = devices.find(cpu);
    if (known != devices.end()) {
        return known->second;
    }
    const std::string path = MsrDevicePath(cpu);
    int fd = OpenFixed(path.c_str(), O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = OpenFixed(path.c_str(), O_RDONLY);
    }
    const int result = fd >= 0 ? fd : -errno;
    // Without the msr driver there is no node (ENOENT) until someone loads it; other failures
    // (a processor offline for now) are tried again next time.
    if (fd >= 0 || result == -ENOENT) {
        devices[cpu] = result;
    }
    return result;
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
    const int fd = pelmix_host::MsrDevice(pelmix_host::RequestProcessor());
    u64 read = 0;
    if (value == nullptr || fd < 0 || pread(fd, &read, sizeof(read), static_cast<off_t>(msr)) != sizeof(read)) {
        return -EIO;
    }
    *value = read;
    return 0;
}

int WriteMsr(u32 msr, u64 value) {
    const int fd = pelmix_host::MsrDevice(pelmix_host::RequestProcessor());
    if (fd < 0 || pwrite(fd, &value, sizeof(value), static_cast<off_t>(msr)) != sizeof(value)) {
        return -EIO;
    }
    return 0;
}

}  // extern "C"
