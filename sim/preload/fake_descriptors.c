/* Descriptors standing for the simulated device node. */
#include "fake_descriptors.h"
#include "real_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>

REAL_CALL(int, open, (const char *, int, ...))

#define MAX_TRACKED_FD 65536
#define BITS_PER_WORD 64

typedef _Atomic unsigned long long fd_bitmap[MAX_TRACKED_FD / BITS_PER_WORD];

static fd_bitmap deviceFds;
/* Files the simulation made up (its "/proc/stat"): closing one tears down what the simulation
 * built, which is its cost, not the program's. */
static fd_bitmap synthesizedFds;

static void mark(fd_bitmap bits, int fd)
{
    atomic_fetch_or(&bits[fd / BITS_PER_WORD], 1ull << (fd % BITS_PER_WORD));
}

static bool marked(fd_bitmap bits, int fd)
{
    if (fd < 0 || fd >= MAX_TRACKED_FD)
        return false;
    return (atomic_load(&bits[fd / BITS_PER_WORD]) >> (fd % BITS_PER_WORD)) & 1;
}

static void unmark(fd_bitmap bits, int fd)
{
    if (fd < 0 || fd >= MAX_TRACKED_FD)
        return;
    atomic_fetch_and(&bits[fd / BITS_PER_WORD], ~(1ull << (fd % BITS_PER_WORD)));
}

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
    mark(deviceFds, fd);
    return fd;
}

bool fake_descriptor_is_device(int fd)
{
    return marked(deviceFds, fd);
}

void fake_descriptor_forget(int fd)
{
    unmark(deviceFds, fd);
}

void synthesized_descriptor_track(int fd)
{
    if (fd >= 0 && fd < MAX_TRACKED_FD)
        mark(synthesizedFds, fd);
}

bool synthesized_descriptor_take(int fd)
{
    if (!marked(synthesizedFds, fd))
        return false;
    unmark(synthesizedFds, fd);
    return true;
}
