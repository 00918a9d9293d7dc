/* Descriptors standing for the simulated device node. */
#include "fake_descriptors.h"
#include "real_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>

REAL_CALL(int, open, (const char *, int, ...))

#define MAX_TRACKED_FD 65536
#define BITS_PER_WORD 64

static _Atomic unsigned long long deviceFds[MAX_TRACKED_FD / BITS_PER_WORD];

int fake_descriptor_open(void)
{
    int fd = real_open()("/dev/null", O_RDWR | O_CLOEXEC);

    if (fd < 0)
        return -1;
    if (fd >= MAX_TRACKED_FD) {
        /* Unreachable with sane limits; refuse rather than hand out an untracked number. */
        int (*closeFn)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
        closeFn(fd);
        errno = EMFILE;
        return -1;
    }
    atomic_fetch_or(&deviceFds[fd / BITS_PER_WORD], 1ull << (fd % BITS_PER_WORD));
    return fd;
}

bool fake_descriptor_is_device(int fd)
{
    if (fd < 0 || fd >= MAX_TRACKED_FD)
        return false;
    return (atomic_load(&deviceFds[fd / BITS_PER_WORD]) >> (fd % BITS_PER_WORD)) & 1;
}

void fake_descriptor_forget(int fd)
{
    if (fd < 0 || fd >= MAX_TRACKED_FD)
        return;
    atomic_fetch_and(&deviceFds[fd / BITS_PER_WORD], ~(1ull << (fd % BITS_PER_WORD)));
}
