/* Interposed file calls: "/dev/pelmix_drv" is served by the driver core on the simulated
 * machine, "/proc/stat" shows the simulated processors; every other path and descriptor
 * goes to the C library untouched. */
#include "device_node.h"
#include "fake_descriptors.h"
#include "preload_stats.h"
#include "processors.h"
#include "real_calls.h"
#include "sim_bridge.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/* Device numbers the simulated node reports (a dynamic char major). */
#define DEVICE_MAJOR 240
#define DEVICE_MINOR 0
/* A character device readable and writable by everyone; the stat, stat64 and statx answers all
   report it. */
#define DEVICE_MODE (S_IFCHR | 0666)

/* Distinct from -1, so a failed simulated open (-1 with errno) still returns to the caller instead
   of falling through to the real call. */
#define NOT_SIMULATED (-2)

/* Each REAL_CALL gives a real_<name>() accessor returning a function pointer; the wrappers below
   pass unsimulated calls through it. */
REAL_CALL(int, open, (const char *, int, ...))
REAL_CALL(int, open64, (const char *, int, ...))
REAL_CALL(int, openat, (int, const char *, int, ...))
REAL_CALL(int, openat64, (int, const char *, int, ...))
REAL_CALL(int, __open_2, (const char *, int))
REAL_CALL(int, __open64_2, (const char *, int))
REAL_CALL(int, __openat_2, (int, const char *, int))
REAL_CALL(int, __openat64_2, (int, const char *, int))
REAL_CALL(FILE *, fopen, (const char *, const char *))
REAL_CALL(FILE *, fopen64, (const char *, const char *))
REAL_CALL(int, close, (int))
REAL_CALL(int, ioctl, (int, unsigned long, ...))
REAL_CALL(int, stat, (const char *, struct stat *))
REAL_CALL(int, stat64, (const char *, struct stat64 *))
REAL_CALL(int, lstat, (const char *, struct stat *))
REAL_CALL(int, lstat64, (const char *, struct stat64 *))
REAL_CALL(int, fstatat, (int, const char *, struct stat *, int))
REAL_CALL(int, fstatat64, (int, const char *, struct stat64 *, int))
REAL_CALL(int, __xstat, (int, const char *, struct stat *))
REAL_CALL(int, __xstat64, (int, const char *, struct stat64 *))
REAL_CALL(int, __lxstat, (int, const char *, struct stat *))
REAL_CALL(int, __lxstat64, (int, const char *, struct stat64 *))
REAL_CALL(int, __fxstatat, (int, int, const char *, struct stat *, int))
REAL_CALL(int, __fxstatat64, (int, int, const char *, struct stat64 *, int))
REAL_CALL(int, statx, (int, const char *, int, unsigned, struct statx *))

bool preload_is_device_path(const char *path)
{
    /* Exact string match only, and false for a null path: a relative or differently spelled path
       to the node is passed through. */
    return path && strcmp(path, PRELOAD_DEVICE_PATH) == 0;
}

bool preload_is_proc_stat_path(const char *path)
{
    return path && strcmp(path, PRELOAD_PROC_STAT_PATH) == 0;
}

int preload_open_proc_stat(void)
{
    /* A 16 KiB stack buffer is tried first; bridge_proc_stat returns the text's length, which may
       exceed the buffer it was given. */
    char small[16384];
    char *text = small;
    size_t length = bridge_proc_stat(small, sizeof(small));
    int fd;

    /* Equal to the size also counts as not fitting, leaving room for a terminator: a 16384-byte
       text gets a 16385-byte heap buffer and a second call. */
    if (length >= sizeof(small)) {
        text = malloc(length + 1);
        if (!text) {
            errno = ENOMEM;
            return -1;
        }
        bridge_proc_stat(text, length + 1);
    }
    /* An anonymous memory file holds the text, so readers get an ordinary descriptor that supports
       read and seek; MFD_CLOEXEC closes it across exec. */
    fd = memfd_create("proc-stat", MFD_CLOEXEC);
    if (fd >= 0) {
        size_t done = 0;
        /* Short writes are retried; an error ends the loop and the descriptor is still returned
           with what was written. */
        while (done < length) {
            ssize_t n = write(fd, text + done, length - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        /* Rewinds so the caller's first read starts at the beginning of the text. */
        lseek(fd, 0, SEEK_SET);
    }
    if (text != small)
        free(text);
    /* -1, with errno from memfd_create, when the memory file cannot be made. */
    return fd;
}

/* The descriptor for a simulated path, or NOT_SIMULATED. */
static int simulated_open(const char *path, int flags)
{
    uint64_t span;
    int fd;

    /* Every open of the device path is served here whatever the flags, with the descriptor from
       fake_descriptor_open. */
    if (preload_is_device_path(path)) {
        span = preload_sim_begin();
        preload_count_open();
        fd = fake_descriptor_open();
        preload_sim_end(span);
        return fd;
    }
    /* /proc/stat is simulated only for read-only opens; a write or read-write open reaches the
       real file. */
    if (preload_is_proc_stat_path(path) && (flags & O_ACCMODE) == O_RDONLY) {
        span = preload_sim_begin();
        fd = preload_open_proc_stat();
        /* Closed through close() (a stream's fclose closes inside the C library, unseen). */
        synthesized_descriptor_track(fd);
        preload_sim_end(span);
        return fd;
    }
    return NOT_SIMULATED;
}

static mode_t mode_argument(int flags, va_list args)
{
    /* The mode argument is present only with O_CREAT or O_TMPFILE; reading it otherwise would
       fetch an argument that was never passed. */
    if (flags & (O_CREAT | O_TMPFILE))
        return (mode_t)va_arg(args, int);
    return 0;
}

int open(const char *path, int flags, ...)
{
    int fd = simulated_open(path, flags);
    va_list args;
    mode_t mode;

    /* The variadic arguments are read only after the simulated paths are ruled out. */
    if (fd != NOT_SIMULATED)
        return fd;
    va_start(args, flags);
    mode = mode_argument(flags, args);
    va_end(args);
    return real_open()(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    int fd = simulated_open(path, flags);
    va_list args;
    mode_t mode;

    if (fd != NOT_SIMULATED)
        return fd;
    va_start(args, flags);
    mode = mode_argument(flags, args);
    va_end(args);
    return real_open64()(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    /* dirfd plays no part in matching, so only the exact path strings are simulated; a relative
       path through dirfd goes to the real call. */
    int fd = simulated_open(path, flags);
    va_list args;
    mode_t mode;

    if (fd != NOT_SIMULATED)
        return fd;
    va_start(args, flags);
    mode = mode_argument(flags, args);
    va_end(args);
    return real_openat()(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    int fd = simulated_open(path, flags);
    va_list args;
    mode_t mode;

    if (fd != NOT_SIMULATED)
        return fd;
    va_start(args, flags);
    mode = mode_argument(flags, args);
    va_end(args);
    return real_openat64()(dirfd, path, flags, mode);
}

/* The fortified _2 entry points take no mode, so the flags are passed on alone. */
int __open_2(const char *path, int flags)
{
    int fd = simulated_open(path, flags);
    return fd != NOT_SIMULATED ? fd : real___open_2()(path, flags);
}

int __open64_2(const char *path, int flags)
{
    int fd = simulated_open(path, flags);
    return fd != NOT_SIMULATED ? fd : real___open64_2()(path, flags);
}

int __openat_2(int dirfd, const char *path, int flags)
{
    int fd = simulated_open(path, flags);
    return fd != NOT_SIMULATED ? fd : real___openat_2()(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char *path, int flags)
{
    int fd = simulated_open(path, flags);
    return fd != NOT_SIMULATED ? fd : real___openat64_2()(dirfd, path, flags);
}

static bool is_read_only_mode(const char *mode)
{
    /* Accepts modes such as "r" or "rb"; "r+", "w" or a null mode open the real file. */
    return mode && mode[0] == 'r' && !strchr(mode, '+');
}

static FILE *simulated_fopen(const char *path, const char *mode)
{
    int fd;
    FILE *file;
    uint64_t span;

    if (!preload_is_proc_stat_path(path) || !is_read_only_mode(mode))
        return NULL;
    span = preload_sim_begin();
    fd = preload_open_proc_stat();
    preload_sim_end(span);
    if (fd < 0)
        return NULL;
    /* The stream takes over the descriptor; when fdopen fails it is closed here so the memory file
       is not kept open. */
    file = fdopen(fd, mode);
    if (!file)
        real_close()(fd);
    return file;
}

FILE *fopen(const char *path, const char *mode)
{
    /* When the simulated text cannot be produced this returns NULL rather than falling back to the
       real file. */
    if (preload_is_proc_stat_path(path) && is_read_only_mode(mode))
        return simulated_fopen(path, mode);
    return real_fopen()(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    if (preload_is_proc_stat_path(path) && is_read_only_mode(mode))
        return simulated_fopen(path, mode);
    return real_fopen64()(path, mode);
}

int close(int fd)
{
    uint64_t span;
    int result;

    /* Descriptors from a /proc/stat open are checked first and closed inside a simulation span. */
    if (synthesized_descriptor_take(fd)) {
        span = preload_sim_begin();
        result = real_close()(fd);
        preload_sim_end(span);
        return result;
    }
    /* Ordinary descriptors go straight to the real close with no span. */
    if (!fake_descriptor_is_device(fd))
        return real_close()(fd);
    span = preload_sim_begin();
    /* The fake descriptor's record is dropped before the number is released, so a later open
       reusing the number is not seen as the device. */
    fake_descriptor_forget(fd);
    result = real_close()(fd);
    preload_sim_end(span);
    return result;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    void *record;
    uint64_t span;
    unsigned status;

    va_start(args, request);
    /* The third argument is taken as a pointer to the request's record and handed on as is for
       descriptors that are not the device. */
    record = va_arg(args, void *);
    va_end(args);
    if (!fake_descriptor_is_device(fd))
        return real_ioctl()(fd, request, record);
    span = preload_sim_begin();
    /* As in the CPUID trap, pending affinity is taken before the request reaches the bridge. */
    preload_take_pending_affinity();
    preload_count_request();
    status = bridge_request((unsigned)request, record);
    preload_sim_end(span);
    /* Any nonzero bridge status becomes EIO; the status value itself is not passed to the program. */
    if (status != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

/* ---- stat of the device node ----------------------------------------------------------- */

static void fill_stat(struct stat *st)
{
    /* Zeroed first so fields not set here, such as size, owner and times, read as 0. */
    memset(st, 0, sizeof(*st));
    st->st_mode = DEVICE_MODE;
    st->st_rdev = makedev(DEVICE_MAJOR, DEVICE_MINOR);
    st->st_nlink = 1;
    st->st_blksize = 4096;
}

static void fill_stat64(struct stat64 *st)
{
    memset(st, 0, sizeof(*st));
    st->st_mode = DEVICE_MODE;
    st->st_rdev = makedev(DEVICE_MAJOR, DEVICE_MINOR);
    st->st_nlink = 1;
    st->st_blksize = 4096;
}

/* Returns 0 from the enclosing function for the device path; any other path falls through to the
   real call that follows. */
#define STAT_DEVICE(path, buffer, fill) \
    do {                                \
        if (preload_is_device_path(path)) { \
            preload_count_stat();       \
            fill(buffer);               \
            return 0;                   \
        }                               \
    } while (0)

int stat(const char *path, struct stat *st)
{
    STAT_DEVICE(path, st, fill_stat);
    return real_stat()(path, st);
}

int stat64(const char *path, struct stat64 *st)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real_stat64()(path, st);
}

int lstat(const char *path, struct stat *st)
{
    STAT_DEVICE(path, st, fill_stat);
    return real_lstat()(path, st);
}

int lstat64(const char *path, struct stat64 *st)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real_lstat64()(path, st);
}

int fstatat(int dirfd, const char *path, struct stat *st, int flags)
{
    STAT_DEVICE(path, st, fill_stat);
    return real_fstatat()(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char *path, struct stat64 *st, int flags)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real_fstatat64()(dirfd, path, st, flags);
}

/* Entry points of programs built against older C libraries. */
int __xstat(int version, const char *path, struct stat *st)
{
    /* The version argument is passed on only for real paths; the device answer does not use it. */
    STAT_DEVICE(path, st, fill_stat);
    return real___xstat()(version, path, st);
}

int __xstat64(int version, const char *path, struct stat64 *st)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real___xstat64()(version, path, st);
}

int __lxstat(int version, const char *path, struct stat *st)
{
    STAT_DEVICE(path, st, fill_stat);
    return real___lxstat()(version, path, st);
}

int __lxstat64(int version, const char *path, struct stat64 *st)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real___lxstat64()(version, path, st);
}

int __fxstatat(int version, int dirfd, const char *path, struct stat *st, int flags)
{
    STAT_DEVICE(path, st, fill_stat);
    return real___fxstatat()(version, dirfd, path, st, flags);
}

int __fxstatat64(int version, int dirfd, const char *path, struct stat64 *st, int flags)
{
    STAT_DEVICE(path, st, fill_stat64);
    return real___fxstatat64()(version, dirfd, path, st, flags);
}

int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *st)
{
    /* statx has its own layout, so it is filled directly, with the device number split into
       separate major and minor fields instead of makedev. */
    if (preload_is_device_path(path)) {
        preload_count_stat();
        memset(st, 0, sizeof(*st));
        /* The requested mask is not consulted; the answer always claims the basic fields. */
        st->stx_mask = STATX_BASIC_STATS;
        st->stx_mode = DEVICE_MODE;
        st->stx_nlink = 1;
        st->stx_blksize = 4096;
        st->stx_rdev_major = DEVICE_MAJOR;
        st->stx_rdev_minor = DEVICE_MINOR;
        return 0;
    }
    return real_statx()(dirfd, path, flags, mask, st);
}
