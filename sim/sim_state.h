// The state behind the glue and the sim API: the current machine, the clock, the captured
// log, injected faults, MMIO mappings and counters. One lock guards all of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/sim.h"
#include "sim/sim_clock.h"

namespace sim {

struct FaultPlan {
    unsigned passFirst = 0;
    unsigned failCount = 0;
    // True when this call is to fail; counts the call.
    bool Next();
};

struct AddressFault {
    uint64_t address = 0, length = 0;
    FaultPlan plan;
};

// A mapping of physical memory. Plain RAM is mapped in place, as the kernel maps it: what a
// device (an SMU) writes there later shows through the mapping. A range with registers in it
// is a copy whose registers are reached through the MMIO accessors.
struct Mapping {
    uint64_t physical = 0;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> copy;  // null for RAM mapped in place
    unsigned references = 1;          // mappings of the same RAM in place share one entry
};

struct State {
    std::mutex lock;
    std::unique_ptr<Machine> machine;
    std::string machineSource;
    SimClock clock;
    std::vector<std::string> log;
    std::map<Fault, FaultPlan> faults;
    std::vector<AddressFault> readFaults;
    std::map<uintptr_t, Mapping> mappings;  // by host address
    uint64_t memoryReads = 0;
    int64_t allocations = 0;
};

State& GetState();
// The current machine, loading the default one first when none is loaded. Call with the
// lock held; throws std::runtime_error when no machine can be loaded.
Machine& CurrentMachine(State& state);
// The calling thread's processor, within the current machine.
int CpuOf(const Machine& machine);
// True when an injected fault makes this call fail.
bool Faulted(State& state, Fault fault);

}  // namespace sim
