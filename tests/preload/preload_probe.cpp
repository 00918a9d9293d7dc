// A small program run under scripts/simrun by preload_test: it asks the operating system the
// way the monitor does and prints what it sees, one fact per line.
//   cpus <sysconf online> <sysconf configured> <get_nprocs> <hardware_concurrency>
//   statcpu <number of "cpuN" lines in /proc/stat (ifstream)> <aggregate line present>
//   fopenstat <number of "cpuN" lines in /proc/stat (fopen)>
//   device <stat ok> <driver version or 0>
//   cpuid <cpu> <leaf> <eax> <ebx> <ecx> <edx>   for leaves 0, 1 and 0xB on every processor
//   affinity <cpu> <lowest processor of the thread's affinity after pinning>   for every
//            processor number up to the configured count; "pinfailed <cpu>" when refused
//   passthrough <stat of a missing path fails> <FIONREAD on a pipe answers its byte count>
//               <after closing the device, its descriptor number is an ordinary file again>
//   thread <lowest processor of a new thread's affinity> <its CPUID leaf 1 EBX>   (created
//          while the main thread is pinned to the last processor)
#include <cpuid.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "driver/pelmix_ioctl.h"

namespace {

bool IsCpuLine(const std::string &line)
{
    return line.size() > 3 && line.compare(0, 3, "cpu") == 0 && line[3] >= '0' && line[3] <= '9';
}

void PrintProcStat()
{
    std::ifstream stat("/proc/stat");
    std::string line;
    int cpuLines = 0;
    bool aggregate = false;
    while (std::getline(stat, line)) {
        if (IsCpuLine(line))
            cpuLines++;
        else if (line.compare(0, 4, "cpu ") == 0)
            aggregate = true;
    }
    std::printf("statcpu %d %d\n", cpuLines, aggregate ? 1 : 0);

    int fopenLines = 0;
    if (FILE *file = std::fopen("/proc/stat", "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), file)) {
            if (IsCpuLine(buffer))
                fopenLines++;
        }
        std::fclose(file);
    }
    std::printf("fopenstat %d\n", fopenLines);
}

void PrintDevice()
{
    struct stat st {};
    int statOk = stat(PELMIX_DEVICE_PATH, &st) == 0 ? 1 : 0;
    unsigned version = 0;
    int fd = open(PELMIX_DEVICE_PATH, O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
        if (ioctl(fd, PELMIX_IOCTL_DRIVER_VERSION, &version) != 0)
            version = 0;
        close(fd);
    }
    std::printf("device %d 0x%X\n", statOk, version);
}

void PrintPassthrough()
{
    struct stat st {};
    int missing = stat("/nonexistent/pelmix_drv", &st) != 0 && errno == ENOENT ? 1 : 0;
    int fds[2];
    int pending = -1;
    if (pipe(fds) == 0) {
        if (write(fds[1], "abc", 3) == 3 && ioctl(fds[0], FIONREAD, &pending) != 0)
            pending = -1;
        close(fds[0]);
        close(fds[1]);
    }
    // A descriptor number reused after the device is closed belongs to the new file.
    int device = open(PELMIX_DEVICE_PATH, O_RDWR);
    close(device);
    int file = open("/proc/self/stat", O_RDONLY);
    unsigned version = 0;
    int reused = file == device && ioctl(file, PELMIX_IOCTL_DRIVER_VERSION, &version) != 0 ? 1 : 0;
    if (file >= 0)
        close(file);
    std::printf("passthrough %d %d %d\n", missing, pending, reused);
}

bool Pin(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

int LowestAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (CPU_ISSET(cpu, &set))
            return cpu;
    }
    return -1;
}

void PrintCpuids(int count)
{
    const unsigned leaves[] = {0x0, 0x1, 0xB};
    for (int cpu = 0; cpu < count; cpu++) {
        if (!Pin(cpu)) {
            std::printf("pinfailed %d\n", cpu);
            continue;
        }
        std::printf("affinity %d %d\n", cpu, LowestAffinity());
        for (unsigned leaf : leaves) {
            unsigned a, b, c, d;
            __cpuid_count(leaf, 0, a, b, c, d);
            std::printf("cpuid %d 0x%X 0x%X 0x%X 0x%X 0x%X\n", cpu, leaf, a, b, c, d);
        }
    }
}

} // namespace

int main()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("cpus %ld %ld %d %u\n", online, sysconf(_SC_NPROCESSORS_CONF), get_nprocs(),
                std::thread::hardware_concurrency());
    PrintProcStat();
    PrintDevice();
    PrintPassthrough();
    PrintCpuids(static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)));
    std::thread([] {
        unsigned a, b, c, d;
        __cpuid_count(1, 0, a, b, c, d);
        std::printf("thread %d 0x%X\n", LowestAffinity(), b);
    }).join();
    return 0;
}
