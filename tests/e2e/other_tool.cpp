// Another hardware tool on the machine, as far as the lock objects go: it knows only the shared
// 44-byte object (robust, recursive, process-shared mutex and the count at offset 40).
//   other_tool hold NAME [lock]   opens (or creates) "/NAME", counts itself in, optionally takes
//                                 the mutex, prints "ready" and waits until killed (120 s at most)
//   other_tool count NAME         prints the count of "/NAME", -1 when there is no such object
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kObjectSize = 44;
constexpr size_t kCountOffset = 40;

int Count(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    int32_t count = -1;
    if (fd >= 0) {
        if (pread(fd, &count, sizeof count, kCountOffset) != sizeof count) count = -1;
        close(fd);
    }
    std::printf("%d\n", count);
    return 0;
}

int Hold(const std::string& name, bool lock) {
    bool created = false;
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd >= 0) {
        created = true;
    } else if (errno == EEXIST) {
        fd = shm_open(name.c_str(), O_RDWR, 0660);
    }
    if (fd < 0 || ftruncate(fd, kObjectSize) != 0) return 1;
    void* mapped = mmap(nullptr, kObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return 1;
    auto* mutex = static_cast<pthread_mutex_t*>(mapped);
    auto* count = reinterpret_cast<int32_t*>(static_cast<char*>(mapped) + kCountOffset);
    if (created) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(mutex, &attributes);
    }
    if (pthread_mutex_lock(mutex) == EOWNERDEAD) pthread_mutex_consistent(mutex);
    ++*count;
    if (!lock) pthread_mutex_unlock(mutex);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 1200; ++i) usleep(100000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string name = std::string("/") + argv[2];
    if (std::strcmp(argv[1], "count") == 0) return Count(name);
    if (std::strcmp(argv[1], "hold") == 0) return Hold(name, argc > 3 && std::strcmp(argv[3], "lock") == 0);
    return 2;
}
