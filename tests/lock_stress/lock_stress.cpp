// Several processes open, lock and close the same lock names in a loop while some of them are
// killed with SIGKILL at random points (and replaced). Run in a /dev/shm of its own.
//   lock_stress PROCESSES SECONDS
// Fails (status 1) when a lock is held by two live processes at once, when a wait for a lock
// lasts longer than the holders' own work can explain, when a process does not end after the
// run, or when a name is left with a raised count (its object still there after one more open
// and close), or when drafts of new objects are left. Prints the figures: processes, seconds, iterations, kills, longest wait.
#include "platform/cpuid_mutex.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kNames[] = {"Access_PCI", "CPUIDSDK", "Access_ATI_I2C"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
constexpr int kMaxHoldUs = 2000;  // a holder's own work
// A wait is explained by every other process holding once (plus start-up of a new object and
// a scheduler that runs two cores for many programs): far above what the holders need, far
// below a hang.
constexpr auto kWaitLimit = std::chrono::seconds(3);
constexpr auto kEndLimit = std::chrono::seconds(20);

// Shared by all processes (an anonymous shared mapping made before the fork).
struct Board {
    std::atomic<bool> stop;
    std::atomic<long> iterations;
    std::atomic<long> longestWaitUs;
    std::atomic<int> violations;
    std::atomic<pid_t> inside[kNameCount];  // the process holding the name's lock, 0 when none
    std::atomic<pid_t> killed[4096];  // every process sent SIGKILL, in order
    std::atomic<int> kills;
};

void RaiseTo(std::atomic<long>& value, long candidate) {
    long seen = value.load();
    while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

// Whether the process was sent SIGKILL: a process that is being killed gives its locks free
// while it dies, before it is a zombie.
bool Killed(const Board* board, pid_t pid) {
    for (const auto& killed : board->killed) {
        if (killed.load() == pid) return true;
    }
    return false;
}

[[noreturn]] void Work(Board* board, unsigned seed) {
    std::mt19937 random(seed);
    const pid_t self = getpid();
    while (!board->stop.load()) {
        const int name = static_cast<int>(random() % kNameCount);
        CPUIDMutex mutex(kNames[name], false);
        const auto start = Clock::now();
        if (!mutex.IsShared() || !mutex.Lock(-1)) {
            board->violations++;  // a fresh object of this program's own is always usable
            std::string object;
            int error = 0;
            const bool failed = FirstLockOpenFailure(&object, &error);
            std::fprintf(stderr, "lock_stress: %s not usable (%s)\n", kNames[name],
                         failed ? (object + ": " + std::strerror(error)).c_str() : "opened, not locked");
            _exit(1);
        }
        const long waitedUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        RaiseTo(board->longestWaitUs, waitedUs);
        const pid_t before = board->inside[name].exchange(self);
        // A holder killed in its critical section leaves its mark; a live one means two holders.
        if (before != 0 && before != self && !Killed(board, before)) {
            board->violations++;
            std::fprintf(stderr, "lock_stress: %s held by %d and %d\n", kNames[name], before, self);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % kMaxHoldUs));
        board->inside[name].store(0);
        mutex.Unlock();
        board->iterations++;
    }
    _exit(0);
}

pid_t Start(Board* board, unsigned seed) {
    const pid_t pid = fork();
    if (pid == 0) Work(board, seed);
    return pid;
}

// True when every worker ended within the limit; the rest are killed.
bool EndAll(std::vector<pid_t>& workers) {
    const auto end = Clock::now() + kEndLimit;
    bool all = true;
    for (pid_t pid : workers) {
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > end) {
                all = false;
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const int processes = argc > 1 ? std::atoi(argv[1]) : 6;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    void* shared = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 1;
    auto* board = new (shared) Board{};

    std::mt19937 random(static_cast<unsigned>(getpid()));
    std::vector<pid_t> workers;
    for (int i = 0; i < processes; ++i) workers.push_back(Start(board, random()));
    long kills = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        // Every few milliseconds one worker dies wherever it is and another takes its place.
        const size_t victim = random() % workers.size();
        const int killIndex = board->kills.fetch_add(1);
        if (killIndex >= static_cast<int>(sizeof board->killed / sizeof board->killed[0])) break;
        board->killed[killIndex].store(workers[victim]);
        kill(workers[victim], SIGKILL);
        waitpid(workers[victim], nullptr, 0);
        ++kills;
        workers[victim] = Start(board, random());
    }
    board->stop.store(true);
    const bool ended = EndAll(workers);

    int left = 0;
    for (const char* name : kNames) {
        { CPUIDMutex last(name, false); }  // gives back the shares of the killed
        const std::string path = std::string("/dev/shm/") + name;
        if (access(path.c_str(), F_OK) == 0) {
            ++left;
            std::fprintf(stderr, "lock_stress: %s left with a raised count\n", name);
        }
    }
    // Drafts of new objects whose makers were killed are gone with the next maker of the name.
    if (std::system("ls /dev/shm | grep -q '\\.new-'") == 0) {
        ++left;
        std::fprintf(stderr, "lock_stress: drafts of killed makers left in /dev/shm\n");
    }
    const long longestUs = board->longestWaitUs.load();
    std::printf("processes %d, seconds %d, iterations %ld, kills %ld, longest wait %.1f ms\n", processes, seconds,
                board->iterations.load(), kills, longestUs / 1000.0);
    const bool waitsBounded = longestUs < std::chrono::duration_cast<std::chrono::microseconds>(kWaitLimit).count();
    if (!ended) std::fprintf(stderr, "lock_stress: a process did not end (a wait without end)\n");
    if (!waitsBounded) std::fprintf(stderr, "lock_stress: a wait lasted longer than the holders' work\n");
    return ended && waitsBounded && left == 0 && board->violations.load() == 0 ? 0 : 1;
}
