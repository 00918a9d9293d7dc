#include "driver/host/host_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pelmix_host {

int OpenFixed(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string ReadSmallFile(const char* path, size_t limit) {
    std::string text;
    const int fd = OpenFixed(path, O_RDONLY);
    if (fd < 0) {
        return text;
    }
    char chunk[4096];
    while (text.size() < limit) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

std::string MsrDevicePath(unsigned cpu) {
    char path[64];
    std::snprintf(path, sizeof(path), kMsrDeviceFormat, cpu);
    return path;
}

std::string PciFunctionPath(unsigned segment, unsigned bus, unsigned device, unsigned function) {
    char path[96];
    std::snprintf(path, sizeof(path), kPciDeviceFormat, segment & 0xFFFFu, bus & 0xFFu, device & 0x1Fu, function & 7u);
    return path;
}

}  // namespace pelmix_host
