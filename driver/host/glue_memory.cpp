// Memory, the log, sleeps and interrupts for the core in this process. The caller's record is
// this process's own memory, so a "user copy" is a plain copy.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
#include "driver/pelmix_glue.h"
}

extern "C" {

int pelmix_copy_from_user(void* to, const void* from_user, u32 count) {
    if (count == 0) {
        return 0;
    }
    if (to == nullptr || from_user == nullptr) {
        return -EFAULT;
    }
    std::memcpy(to, from_user, count);
    return 0;
}

int pelmix_copy_to_user(void* to_user, const void* from, u32 count) {
    if (count == 0) {
        return 0;
    }
    if (to_user == nullptr || from == nullptr) {
        return -EFAULT;
    }
    std::memcpy(to_user, from, count);
    return 0;
}

void* pelmix_kmalloc(u32 count) {
    return std::malloc(count != 0 ? count : 1);
}

void pelmix_kfree(void* p) {
    std::free(p);
}

void* pelmix_memcpy(void* to, const void* from, u32 count) {
    if (count != 0) {
        std::memcpy(to, from, count);
    }
    return to;
}

void pelmix_memset(void* to, int value, u32 count) {
    if (count != 0) {
        std::memset(to, value, count);
    }
}

// The module's lines go to the kernel log at debug level; in the program they would land on
// the terminal the display owns, so they are dropped.
int pelmix_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return length;
}

void pelmix_usleep(u32 min_us, u32 max_us) {
    (void)max_us;
    timespec left{static_cast<time_t>(min_us / 1000000u), static_cast<long>(min_us % 1000000u) * 1000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A process cannot turn its processor's interrupts off: the timed sections run with them on.
u64 pelmix_irq_save(void) {
    return 0;
}

void pelmix_irq_restore(u64 state) {
    (void)state;
}

}  // extern "C"
