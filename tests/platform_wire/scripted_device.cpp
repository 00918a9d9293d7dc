/*
 * Replaces the C library's open, ioctl, close and stat entry points in the test binary. The driver
 * device path gets a scripted fake, and every other path and descriptor goes to the next
 * definition found by dlsym(RTLD_NEXT). Opening the device path yields a real /dev/null descriptor
 * recorded with its open flags. An ioctl on such a descriptor logs a DriverCall with the input
 * length DriverInputSize prescribes, then answers from the handler if one is set, otherwise from
 * the reply queue, otherwise with failure. All shared state lives in one State guarded by a mutex,
 * which the ScriptedDevice methods read and reset, and little-endian helpers build and read the
 * records tests compare.
 */
#include "scripted_device.h"

#include "driver/pelmix_ioctl.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardentis::test {

namespace {

// present drives both stat and open, and handler takes precedence over queue. calls, stats and
// opens form the log that ClearLog empties, while descriptors survive ClearLog and Reset so that
// still-open descriptors stay recognised.
struct State {
    std::mutex mutex;
    bool present = true;
    std::function<DriverReply(const DriverCall&)> handler;
    std::deque<DriverReply> queue;
    std::vector<DriverCall> calls;
    std::map<int, int> descriptors;  // fd -> open flags
    int stats = 0;
    int opens = 0;
};

// Never destroyed: the replaced functions may run during static destruction.
State& TheState() {
    static State* state = new State;
    return *state;
}

// Looks up the next definition of the symbol after this one in the lookup order, so the
// replacements can forward calls.
template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);
using StatFn = int (*)(const char*, struct stat*);
using XstatFn = int (*)(int, const char*, struct stat*);

// Cached in a static so dlsym runs once. Open also uses it to create descriptors without coming
// back into the replaced open.
OpenFn RealOpen() {
    static OpenFn real = Next<OpenFn>("open");
    return real;
}

// Only an exact match with PELMIX_DEVICE_PATH is scripted; a null path passes through to the real
// function.
bool IsDevicePath(const char* path) {
    return path != nullptr && strcmp(path, PELMIX_DEVICE_PATH) == 0;
}

// Counts every stat of the device path even when the node is absent, which is what StatCalls
// reports. The fake node looks like a character device with mode 0600 and every other field zero.
int FakeStat(struct stat* buf) {
    ScriptedDevice& device = ScriptedDevice::Get();
    device.CountStat();
    if (!device.NodePresent()) {
        errno = ENOENT;
        return -1;
    }
    if (buf != nullptr) {
        memset(buf, 0, sizeof(*buf));
        buf->st_mode = S_IFCHR | 0600;
    }
    return 0;
}

// The mode argument is passed only with O_CREAT or O_TMPFILE, so reading it otherwise would take
// an argument that was never given; 0 is forwarded instead.
mode_t OptionalMode(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

ScriptedDevice& ScriptedDevice::Get() {
    static ScriptedDevice device;
    return device;
}

// Restores presence, drops the handler and queue, and clears the log; descriptors are kept because
// they may still be open.
void ScriptedDevice::Reset() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.present = true;
    s.handler = nullptr;
    s.queue.clear();
    s.calls.clear();
    s.stats = 0;
    s.opens = 0;
}

void ScriptedDevice::SetNodePresent(bool present) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.present = present;
}

void ScriptedDevice::SetHandler(std::function<DriverReply(const DriverCall&)> handler) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handler = std::move(handler);
}

void ScriptedDevice::Queue(DriverReply reply) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(std::move(reply));
}

// Clears only the log and counters, keeping handler, queue and presence, so a test can count the
// calls of a single step.
void ScriptedDevice::ClearLog() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.stats = 0;
    s.opens = 0;
}

// Returns a copy taken under the mutex, so callers can iterate while other threads keep logging.
std::vector<DriverCall> ScriptedDevice::Calls() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

int ScriptedDevice::StatCalls() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.stats;
}

int ScriptedDevice::OpenAttempts() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.opens;
}

int ScriptedDevice::OpenDescriptors() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.descriptors.size());
}

bool ScriptedDevice::NodePresent() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.present;
}

void ScriptedDevice::CountStat() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.stats;
}

int ScriptedDevice::Open(int flags) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The attempt is counted before presence is checked, so OpenAttempts includes failed opens.
    ++s.opens;
    if (!s.present) {
        errno = ENOENT;
        return -1;
    }
    // A real descriptor keeps the number unique while the request runs.
    const int fd = RealOpen()("/dev/null", O_RDONLY | O_CLOEXEC);
    // Only a successful open is registered; on failure the real open's -1 and errno are returned.
    if (fd >= 0) {
        s.descriptors[fd] = flags;
    }
    return fd;
}

bool ScriptedDevice::IsDeviceDescriptor(int fd) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.descriptors.count(fd) != 0;
}

// The call is logged under the mutex, but the handler runs after the mutex is released, so a
// handler may call ScriptedDevice methods that take the same non-recursive mutex. The queue is
// consumed only when no handler is set.
int ScriptedDevice::Ioctl(int fd, unsigned long code, void* record) {
    State& s = TheState();
    std::function<DriverReply(const DriverCall&)> handler;
    DriverCall call;
    DriverReply reply{-1, {}};
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        call.code = static_cast<uint32_t>(code);
        // The replaced ioctl calls this only for registered descriptors, so the lookup finds the
        // flags stored by Open.
        call.openFlags = s.descriptors[fd];
        // Captures exactly the input length this code carries, such as 8 bytes for read-MSR; codes
        // without input log an empty record.
        const size_t inSize = DriverInputSize(call.code);
        if (record != nullptr && inSize > 0) {
            const auto* bytes = static_cast<const uint8_t*>(record);
            call.in.assign(bytes, bytes + inSize);
        }
        s.calls.push_back(call);
        handler = s.handler;
        if (!handler && !s.queue.empty()) {
            reply = s.queue.front();
            s.queue.pop_front();
        }
    }
    if (handler) {
        reply = handler(call);
    }
    // Reply bytes are written back even when the result is a failure, which the failed-timer test
    // relies on.
    if (record != nullptr && !reply.out.empty()) {
        memcpy(record, reply.out.data(), reply.out.size());
    }
    // A nonzero result sets errno to EIO and is returned unchanged, for example -1.
    if (reply.result != 0) {
        errno = EIO;
    }
    return reply.result;
}

// Called from the replaced close for every descriptor; erasing an unknown fd does nothing.
void ScriptedDevice::Close(int fd) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.descriptors.erase(fd);
}

size_t DriverInputSize(uint32_t code) {
    struct InputSize {
        uint32_t code;
        size_t bytes;
    };
    static const InputSize kSizes[] = {
        {PELMIX_IOCTL_READ_MSR, 8},         {PELMIX_IOCTL_WRITE_MSR, 16},
        {PELMIX_IOCTL_READ_PCI, 16},        {PELMIX_IOCTL_WRITE_PCI, 20},
        {PELMIX_IOCTL_PCI_EXISTS, 16},      {PELMIX_IOCTL_DRIVER_VERSION, 0},
        {PELMIX_IOCTL_BASE_CLOCK, 4},       {PELMIX_IOCTL_READ_PM_TIMER, 0},
        {PELMIX_IOCTL_READ_HPET, 0},        {PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, 0},
        {PELMIX_IOCTL_LIMIT_MAX_CPUID, 4},  {PELMIX_IOCTL_OC_MAILBOX, 8},
        {PELMIX_IOCTL_READ_IMPS, 4},        {PELMIX_IOCTL_PCI_DEVICE_REGISTERS, 16},
        {PELMIX_IOCTL_AMD_READ_SMN, 28},    {PELMIX_IOCTL_AMD_READ_SMN_RANGE, 28},
        {PELMIX_IOCTL_AMD_READ_PM_TABLE, 12}, {PELMIX_IOCTL_READ_MCHBAR, 8},
    };
    // Unknown codes get 0, so their input is not logged.
    for (const InputSize& size : kSizes) {
        if (size.code == code) {
            return size.bytes;
        }
    }
    return 0;
}

void PutLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutLe64(std::vector<uint8_t>& bytes, uint64_t value) {
    PutLe32(bytes, static_cast<uint32_t>(value));
    PutLe32(bytes, static_cast<uint32_t>(value >> 32));
}

std::vector<uint8_t> Le32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t value : values) {
        PutLe32(bytes, value);
    }
    return bytes;
}

// Builds from the highest byte down, so {0x01, 0x02, 0x03, 0x04} reads as 0x04030201. Bytes past
// the end count as zero, so a short or empty vector is never read beyond its end.
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | (offset + i < bytes.size() ? bytes[offset + i] : 0);
    }
    return value;
}

}  // namespace ardentis::test

using ardentis::test::ScriptedDevice;
using namespace ardentis::test;

// The replaced C library entry points. Only "/dev/pelmix_drv" and the descriptors opened for
// it are scripted.
extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    // The optional mode is read before the path is checked, so a non-device open with O_CREAT
    // still reaches the real open with its mode.
    const mode_t mode = OptionalMode(flags, args);
    va_end(args);
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    return RealOpen()(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = OptionalMode(flags, args);
    va_end(args);
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    static OpenFn real = Next<OpenFn>("open64");
    return real(path, flags, mode);
}

// Fortified variants for callers built with _FORTIFY_SOURCE; they take no mode argument.
int __open_2(const char* path, int flags) {
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    return RealOpen()(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    return RealOpen()(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = OptionalMode(flags, args);
    va_end(args);
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    static OpenatFn real = Next<OpenatFn>("openat");
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = OptionalMode(flags, args);
    va_end(args);
    if (IsDevicePath(path)) {
        return ScriptedDevice::Get().Open(flags);
    }
    static OpenatFn real = Next<OpenatFn>("openat64");
    return real(dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    // Only the third argument is taken, as a single pointer; the device requests pass their record
    // that way.
    void* record = va_arg(args, void*);
    va_end(args);
    if (ScriptedDevice::Get().IsDeviceDescriptor(fd)) {
        return ScriptedDevice::Get().Ioctl(fd, request, record);
    }
    static IoctlFn real = Next<IoctlFn>("ioctl");
    return real(fd, request, record);
}

// Every close first drops the fd from the device table, whether or not it was a device descriptor,
// then closes it for real, which also closes the /dev/null descriptor behind a device one.
int close(int fd) {
    ScriptedDevice::Get().Close(fd);
    static CloseFn real = Next<CloseFn>("close");
    return real(fd);
}

// stat, stat64 and __xstat are all replaced because a stat call may reach any of them, and each
// counts toward StatCalls for the device path.
int stat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    if (IsDevicePath(path)) {
        return FakeStat(buf);
    }
    static StatFn real = Next<StatFn>("stat");
    return real(path, buf);
}

int stat64(const char* __restrict path, struct stat64* __restrict buf) noexcept {
    if (IsDevicePath(path)) {
        return FakeStat(reinterpret_cast<struct stat*>(buf));
    }
    using Stat64Fn = int (*)(const char*, struct stat64*);
    static Stat64Fn real = Next<Stat64Fn>("stat64");
    return real(path, buf);
}

int __xstat(int version, const char* path, struct stat* buf) noexcept {
    if (IsDevicePath(path)) {
        return FakeStat(buf);
    }
    static XstatFn real = Next<XstatFn>("__xstat");
    return real(version, path, buf);
}

}  // extern "C"
