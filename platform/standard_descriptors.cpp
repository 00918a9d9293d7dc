#include "platform/standard_descriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace ardentis {

namespace {

constexpr int kStandardDescriptors = 3;

bool IsClosed(int fd) {
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// The lowest free number is taken by open; descriptors below fd are open, so that is fd.
void Fill(int fd) {
    int opened = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) {
        opened = open("/", O_RDONLY | O_DIRECTORY);
    }
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
}

}  // namespace

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd < kStandardDescriptors; ++fd) {
        if (IsClosed(fd)) {
            Fill(fd);
        }
    }
}

}  // namespace ardentis
