/*
 * Pins threads through the pthread affinity calls on a CPU set sized at run time. The first
 * AffinityHelper captures the process mask and online CPU count into one shared record under a
 * mutex. Each object copies that mask into its working set, applies sets through Apply, and keeps
 * a stack of saved sets for Save and Restore.
 */
#include "platform/affinity_helper.h"

#include "platform/simple_mutex.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr uint32_t kFirstCapacity = 1023;    // processors in the first attempt
constexpr uint32_t kCapacityStep = 1024;     // added after each EINVAL (set smaller than the kernel's)
constexpr uint32_t kLastGrowableCapacity = 65534;
constexpr uint32_t kBitsPerWord = 64;

// Shared by every helper; setSize stays 0 and the mask stays empty when no set size was accepted.
struct ProcessAffinity {
    CSimpleMutex lock;
    bool captured = false;
    uint32_t setSize = 0;
    AffinityHelper::CpuSetWords mask;
    long onlineCpus = 0;
};

ProcessAffinity& Process() {
    static ProcessAffinity process;
    return process;
}

size_t WordsFor(uint32_t capacity) {
    // Rounds up: 1023 processors need (1023+63)/64 = 16 words.
    return (static_cast<size_t>(capacity) + kBitsPerWord - 1) / kBitsPerWord;
}

size_t ByteSize(const AffinityHelper::CpuSetWords& set) {
    // Word count times word size: 16 words are 128 bytes with an 8-byte unsigned long.
    return set.size() * sizeof(unsigned long);
}

cpu_set_t* AsCpuSet(AffinityHelper::CpuSetWords& set) {
    return reinterpret_cast<cpu_set_t*>(set.data());
}

int ReadThreadAffinity(AffinityHelper::CpuSetWords& set) {
    return pthread_getaffinity_np(pthread_self(), ByteSize(set), AsCpuSet(set));
}

void Capture(ProcessAffinity& process) {
    uint32_t capacity = kFirstCapacity;
    AffinityHelper::CpuSetWords set(WordsFor(capacity), 0);
    int rc = ReadThreadAffinity(set);
    // EINVAL means the set is smaller than the kernel's mask. Capacity grows 1023, 2047, and so
    // on; the largest size tried is 65535.
    while (rc == EINVAL && capacity <= kLastGrowableCapacity) {
        capacity += kCapacityStep;
        set.assign(WordsFor(capacity), 0);
        rc = ReadThreadAffinity(set);
    }
    // On any other failure, setSize stays 0 and the mask stays empty, so helpers start with an
    // empty working set.
    if (rc == 0) {
        process.setSize = capacity;
        process.mask = std::move(set);
    }
    // Read even when the mask could not be.
    process.onlineCpus = sysconf(_SC_NPROCESSORS_ONLN);
    // Set after any outcome, so a failed capture is not retried.
    process.captured = true;
}

}  // namespace

AffinityHelper::AffinityHelper() {
    ProcessAffinity& process = Process();
    // Every construction waits for the one capture, so no object starts from a half-read mask.
    CSimpleMutex::CMutexObject lock(process.lock, true);
    if (!process.captured) {
        Capture(process);
    }
    if (process.setSize > 0) {
        working_ = process.mask;
    }
}

AffinityHelper::~AffinityHelper() = default;

uint32_t AffinityHelper::GetSetSize() {
    return Process().setSize;
}

bool AffinityHelper::Apply() {
    // An empty set means nothing was captured, so no call is made.
    if (working_.empty()) {
        return false;
    }
    return pthread_setaffinity_np(pthread_self(), ByteSize(working_), AsCpuSet(working_)) == 0;
}

bool AffinityHelper::SetAffinity(uint64_t cpu) {
    // Clears every bit first, so the thread ends up on cpu alone.
    std::fill(working_.begin(), working_.end(), 0UL);
    // Example: with 128 bytes, cpu 1023 falls in byte 127 and is set. Cpu 1024 is skipped, leaving
    // an empty set that the system refuses.
    if (cpu / 8 < ByteSize(working_)) {
        CPU_SET_S(cpu, ByteSize(working_), AsCpuSet(working_));
    }
    return Apply();
}

void AffinityHelper::ResetAffinity() {
    // Saved sets are discarded, so RestoreAffinity does nothing until the next save.
    saved_.clear();
    working_ = Process().mask;
    Apply();
}

void AffinityHelper::SaveAffinity() {
    if (working_.empty()) {
        return;
    }
    // Reads into working_ itself, so after a save the working set is the thread's current
    // affinity; on failure nothing is pushed.
    if (ReadThreadAffinity(working_) == 0) {
        saved_.push_back(working_);
    }
}

void AffinityHelper::RestoreAffinity() {
    if (saved_.empty()) {
        return;
    }
    // Last in, first out: nested save and restore pairs unwind in order.
    working_ = std::move(saved_.back());
    saved_.pop_back();
    Apply();
}

long AffinityHelper::GetOnlineCpuCount() {
    // The count from capture time, not a fresh query; it is -1 if sysconf failed.
    return Process().onlineCpus;
}
