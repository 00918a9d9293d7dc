// Where the topology walk must place every logical processor of the machines in machines.h,
// worked out by hand from their APIC IDs and CPUID values, and the text both sides of a
// comparison are written as. Shared by the walk tests on simulated processors and the tests
// of the same machines through the driver path.
#pragma once

#include "machines.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CThreadIndex;

// Where the walk must put one logical processor.
struct Place {
    int cpu;
    uint32_t apic;
    int package, die, node, complex, core, thread;
};

struct Counts {
    int cpuCount;
    uint32_t logicalPerPackage;
    uint32_t coresPerPackage;
    int maxThreadIndex;
    int complexesPerPackage;
    int coresInFirstPackage;
    int walkThreadsPerPackage;
    int threadsPerPackage;  // GetThreadsPerPackage: processors of the lowest package
    size_t packages;
    int usedCoreRecords;
};

struct WalkCase {
    const char* behaviour;
    SimulatedMachine (*machine)();
    bool useMpTable;
    Counts counts;
    std::vector<Place> places;
};

// Test names show the behaviour a row pins down rather than its bytes.
inline void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.behaviour;
}

// Every machine of machines.h whose walk is pinned down, one row per behaviour.
const std::vector<WalkCase>& ExpectedWalks();

// The machine name with non-alphanumerics as '_', and "_mp" when APIC IDs come from the MP table.
std::string WalkCaseName(const WalkCase& c);

// The row for a WalkCaseName; nullptr when there is none.
const WalkCase* FindExpectedWalk(const std::string& name);

// What the walk found, one line per item: the counts, every processor, every package.
std::string WalkReport(CThreadIndex& index);

// The same lines as the walk must produce them for a case.
std::string ExpectedReport(const Counts& counts, const std::vector<Place>& places);

std::vector<std::string> ReportLines(const std::string& text);
