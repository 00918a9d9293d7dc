/*
 * Expected topology walks for the simulated machines, and the text form both sides of a comparison
 * are written in. The kWalks table holds the rows, and ExpectedWalks, WalkCaseName and
 * FindExpectedWalk let tests list them or pick one by name. WalkReport renders what a CThreadIndex
 * found, and ExpectedReport renders a row. Both go through the same Line and PackageLine
 * formatters, so a correct walk yields identical text. ReportLines splits either report into lines
 * so a mismatch can be shown line by line.
 */
#include "expected_walks.h"

#include "platform/thread_index.h"

#include <cctype>
#include <map>
#include <sstream>

namespace {

// Fields are written in Counts declaration order, and each value is preceded by its name, so a
// differing count shows which field it is. WalkReport fills a Counts from the index getters in the
// same order, which keeps both sides comparable.
std::string Line(const Counts& c) {
    std::ostringstream text;
    text << "cpus " << c.cpuCount << " logical " << c.logicalPerPackage << " cores " << c.coresPerPackage
         << " maxThreadIndex " << c.maxThreadIndex << " complexes " << c.complexesPerPackage
         << " coresInFirstPackage " << c.coresInFirstPackage << " walkThreadsPerPackage "
         << c.walkThreadsPerPackage << " threadsPerPackage " << c.threadsPerPackage << " packages "
         << c.packages << " coreRecords " << c.usedCoreRecords;
    return text.str();
}

// The APIC ID is printed alongside the computed location, so a wrong location can be checked
// against the ID it was derived from.
std::string Line(const Place& p) {
    std::ostringstream text;
    text << "cpu " << p.cpu << " apic " << p.apic << " package " << p.package << " die " << p.die << " node "
         << p.node << " complex " << p.complex << " core " << p.core << " thread " << p.thread;
    return text.str();
}

// Packages with their processors in walk (operating-system) order.
std::string PackageLine(int package, const std::vector<int>& cpus) {
    // Processors keep the order of the vector passed in. For example, package 1 with {8, 9} gives
    // "package 1: 8 9".
    std::string text = "package " + std::to_string(package) + ":";
    for (int cpu : cpus) {
        text += " " + std::to_string(cpu);
    }
    return text;
}

// Each row holds a behaviour text, a machine factory, whether APIC IDs come from the MP table,
// Counts in field order, and one Place per processor in cpu order, laid out as {cpu, apic,
// package, die, node, complex, core, thread}. In the first row, the counts give 16 cpus, 8 cores,
// 1 package and 8 core records. {8, 1, 0, 0, 0, 0, 0, 1} says cpu 8 has APIC ID 1 and is core 0,
// thread 1. The same machine appears twice, differing only in useMpTable, and WalkCaseName tells
// the two apart.
const std::vector<WalkCase> kWalks = {
    {"Intel 8 cores, 16 threads, leaf 0xB: package = apic >> 4, core = (apic & 15) >> 1, thread = apic & 1",
     machines::IntelCoreI9_9900K, false,
     {16, 16, 8, 1, 1, 8, 16, 16, 1, 8},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 1, 0}, {2, 4, 0, 0, 0, 0, 2, 0}, {3, 6, 0, 0, 0, 0, 3, 0},
        {4, 8, 0, 0, 0, 0, 4, 0}, {5, 10, 0, 0, 0, 0, 5, 0}, {6, 12, 0, 0, 0, 0, 6, 0}, {7, 14, 0, 0, 0, 0, 7, 0},
        {8, 1, 0, 0, 0, 0, 0, 1}, {9, 3, 0, 0, 0, 0, 1, 1}, {10, 5, 0, 0, 0, 0, 2, 1}, {11, 7, 0, 0, 0, 0, 3, 1},
        {12, 9, 0, 0, 0, 0, 4, 1}, {13, 11, 0, 0, 0, 0, 5, 1}, {14, 13, 0, 0, 0, 0, 6, 1}, {15, 15, 0, 0, 0, 0, 7, 1},
     }},
    {"Intel without leaf 0xB: leaf 4 counts, two Core 2 dies of two APIC IDs, no second thread",
     machines::IntelCore2QuadQ6600, false,
     {4, 4, 4, 0, 2, 4, 4, 4, 1, 4},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 1, 0, 0, 2, 0}, {2, 1, 0, 0, 0, 0, 1, 0}, {3, 3, 0, 1, 0, 0, 3, 0},
     }},
    {"two Intel packages of 8 cores and 16 threads, APIC IDs of the second from 32",
     machines::DualIntelXeonE5_2670, false,
     {32, 32, 16, 1, 1, 8, 16, 16, 2, 16},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 1, 0}, {2, 4, 0, 0, 0, 0, 2, 0}, {3, 6, 0, 0, 0, 0, 3, 0},
        {4, 8, 0, 0, 0, 0, 4, 0}, {5, 10, 0, 0, 0, 0, 5, 0}, {6, 12, 0, 0, 0, 0, 6, 0}, {7, 14, 0, 0, 0, 0, 7, 0},
        {8, 32, 1, 0, 0, 0, 0, 0}, {9, 34, 1, 0, 0, 0, 1, 0}, {10, 36, 1, 0, 0, 0, 2, 0}, {11, 38, 1, 0, 0, 0, 3, 0},
        {12, 40, 1, 0, 0, 0, 4, 0}, {13, 42, 1, 0, 0, 0, 5, 0}, {14, 44, 1, 0, 0, 0, 6, 0}, {15, 46, 1, 0, 0, 0, 7, 0},
        {16, 1, 0, 0, 0, 0, 0, 1}, {17, 3, 0, 0, 0, 0, 1, 1}, {18, 5, 0, 0, 0, 0, 2, 1}, {19, 7, 0, 0, 0, 0, 3, 1},
        {20, 9, 0, 0, 0, 0, 4, 1}, {21, 11, 0, 0, 0, 0, 5, 1}, {22, 13, 0, 0, 0, 0, 6, 1}, {23, 15, 0, 0, 0, 0, 7, 1},
        {24, 33, 1, 0, 0, 0, 0, 1}, {25, 35, 1, 0, 0, 0, 1, 1}, {26, 37, 1, 0, 0, 0, 2, 1}, {27, 39, 1, 0, 0, 0, 3, 1},
        {28, 41, 1, 0, 0, 0, 4, 1}, {29, 43, 1, 0, 0, 0, 5, 1}, {30, 45, 1, 0, 0, 0, 6, 1}, {31, 47, 1, 0, 0, 0, 7, 1},
     }},
    {"AMD 17h model 71h (group B, s = 1): die = ((core << 1) >> 4) & 15, complex = (core >> 2) & 1",
     machines::AmdRyzen9_3950X, false,
     {32, 32, 16, 1, 4, 16, 32, 32, 1, 16},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 1, 0}, {2, 4, 0, 0, 0, 0, 2, 0}, {3, 6, 0, 0, 0, 0, 3, 0},
        {4, 8, 0, 0, 0, 1, 4, 0}, {5, 10, 0, 0, 0, 1, 5, 0}, {6, 12, 0, 0, 0, 1, 6, 0}, {7, 14, 0, 0, 0, 1, 7, 0},
        {8, 16, 0, 1, 0, 0, 8, 0}, {9, 18, 0, 1, 0, 0, 9, 0}, {10, 20, 0, 1, 0, 0, 10, 0}, {11, 22, 0, 1, 0, 0, 11, 0},
        {12, 24, 0, 1, 0, 1, 12, 0}, {13, 26, 0, 1, 0, 1, 13, 0}, {14, 28, 0, 1, 0, 1, 14, 0}, {15, 30, 0, 1, 0, 1, 15, 0},
        {16, 1, 0, 0, 0, 0, 0, 1}, {17, 3, 0, 0, 0, 0, 1, 1}, {18, 5, 0, 0, 0, 0, 2, 1}, {19, 7, 0, 0, 0, 0, 3, 1},
        {20, 9, 0, 0, 0, 1, 4, 1}, {21, 11, 0, 0, 0, 1, 5, 1}, {22, 13, 0, 0, 0, 1, 6, 1}, {23, 15, 0, 0, 0, 1, 7, 1},
        {24, 17, 0, 1, 0, 0, 8, 1}, {25, 19, 0, 1, 0, 0, 9, 1}, {26, 21, 0, 1, 0, 0, 10, 1}, {27, 23, 0, 1, 0, 0, 11, 1},
        {28, 25, 0, 1, 0, 1, 12, 1}, {29, 27, 0, 1, 0, 1, 13, 1}, {30, 29, 0, 1, 0, 1, 14, 1}, {31, 31, 0, 1, 0, 1, 15, 1},
     }},
    {"AMD with leaf 0x80000026: die and core from the socket level of the x2APIC ID",
     machines::AmdRyzen9_7950X, false,
     {32, 32, 16, 1, 2, 16, 32, 32, 1, 16},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 1, 0}, {2, 4, 0, 0, 0, 0, 2, 0}, {3, 6, 0, 0, 0, 0, 3, 0},
        {4, 8, 0, 0, 0, 0, 4, 0}, {5, 10, 0, 0, 0, 0, 5, 0}, {6, 12, 0, 0, 0, 0, 6, 0}, {7, 14, 0, 0, 0, 0, 7, 0},
        {8, 16, 0, 1, 0, 0, 8, 0}, {9, 18, 0, 1, 0, 0, 9, 0}, {10, 20, 0, 1, 0, 0, 10, 0}, {11, 22, 0, 1, 0, 0, 11, 0},
        {12, 24, 0, 1, 0, 0, 12, 0}, {13, 26, 0, 1, 0, 0, 13, 0}, {14, 28, 0, 1, 0, 0, 14, 0}, {15, 30, 0, 1, 0, 0, 15, 0},
        {16, 1, 0, 0, 0, 0, 0, 1}, {17, 3, 0, 0, 0, 0, 1, 1}, {18, 5, 0, 0, 0, 0, 2, 1}, {19, 7, 0, 0, 0, 0, 3, 1},
        {20, 9, 0, 0, 0, 0, 4, 1}, {21, 11, 0, 0, 0, 0, 5, 1}, {22, 13, 0, 0, 0, 0, 6, 1}, {23, 15, 0, 0, 0, 0, 7, 1},
        {24, 17, 0, 1, 0, 0, 8, 1}, {25, 19, 0, 1, 0, 0, 9, 1}, {26, 21, 0, 1, 0, 0, 10, 1}, {27, 23, 0, 1, 0, 0, 11, 1},
        {28, 25, 0, 1, 0, 0, 12, 1}, {29, 27, 0, 1, 0, 0, 13, 1}, {30, 29, 0, 1, 0, 0, 14, 1}, {31, 31, 0, 1, 0, 0, 15, 1},
     }},
    {"no HTT, APIC IDs from the MP table: every processor is its own package",
     machines::DualPentiumIII, true,
     {2, 1, 1, 0, 1, 1, 1, 1, 2, 2},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0},
     }},
    {"no HTT and no APIC ID in CPUID: both processors read APIC ID 0",
     machines::DualPentiumIII, false,
     {2, 1, 1, 0, 1, 2, 2, 2, 1, 2},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0},
     }},
    {"Nano-class Centaur: leaf 4 counts, Nano die of four APIC IDs",
     machines::ViaNanoX2, false,
     {2, 2, 2, 0, 1, 2, 2, 2, 1, 2},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 1, 0},
     }},
    {"leaf 0xB with no cores per package: no division by zero, no second thread index",
     machines::HypervisorWithEmptyPackageLevel, false,
     {2, 1, 0, 0, 1, 1, 1, 1, 2, 1},
     {
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 1},
     }},
};

}  // namespace

// Returns a reference to the file-level table, which lives for the whole program.
const std::vector<WalkCase>& ExpectedWalks() {
    return kWalks;
}

// Calls the machine factory just to read its name. The cast to unsigned char keeps std::isalnum
// defined for bytes above 127. The MP-table suffix " mp" turns into "_mp", so a name such as "A-1
// x" with useMpTable becomes "A_1_x_mp".
std::string WalkCaseName(const WalkCase& c) {
    std::string name = c.machine().name + (c.useMpTable ? " mp" : "");
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

// Linear search that rebuilds each row's machine to compare names, returning the first match. The
// pointer refers into kWalks and stays valid for the program's life.
const WalkCase* FindExpectedWalk(const std::string& name) {
    for (const WalkCase& c : kWalks) {
        if (WalkCaseName(c) == name) {
            return &c;
        }
    }
    return nullptr;
}

// What the walk found, one line per item, in the order Expected() writes them.
std::string WalkReport(CThreadIndex& index) {
    // Getter order matches the Counts fields one for one. Reordering either side would put values
    // under the wrong labels in the text.
    std::string report = Line(Counts{index.GetCpuCount(), index.GetLogicalPerPackage(), index.GetCoresPerPackage(),
                                     index.GetMaxThreadIndex(), index.GetComplexesPerPackage(),
                                     index.GetCoresInFirstPackage(), index.GetWalkThreadsPerPackage(),
                                     index.GetThreadsPerPackage(), index.GetPackageCount(),
                                     index.GetUsedCoreRecordCount()}) +
                         "\n";
    // A processor the index cannot place still gets a line, "cpu N missing". Expected reports
    // never contain such a line, so the comparison fails at that processor instead of silently
    // shortening the report.
    for (int cpu = 0; cpu < index.GetCpuCount(); ++cpu) {
        ThreadLocation l;
        if (!index.GetThreadLocation(cpu, &l)) {
            report += "cpu " + std::to_string(cpu) + " missing\n";
            continue;
        }
        // The APIC ID comes from the index's own per-processor record and is cast to the uint32_t
        // that Place::apic uses.
        const auto& info = index.GetCpuMap().at(static_cast<uint32_t>(cpu));
        report += Line(Place{cpu, static_cast<uint32_t>(info.apicId), l.package, l.die, l.node, l.complex, l.core,
                             l.thread}) +
                  "\n";
    }
    // Package lines follow GetPackageMap's iteration order, and processors follow the order the
    // index stores them. ExpectedReport sorts packages through a std::map but keeps processors in
    // the row's Place order, so the walk must list each package's processors in that same order.
    for (const auto& [package, threads] : index.GetPackageMap()) {
        std::vector<int> cpus;
        for (const auto& info : threads) {
            cpus.push_back(static_cast<int>(info.cpu));
        }
        report += PackageLine(package, cpus) + "\n";
    }
    return report;
}

// Processor lines follow the order of places, then one line per package in ascending package
// number. In the two-package row this yields "package 0: 0 1 2 3 4 5 6 7 16 17 18 19 20 21 22 23"
// and "package 1: 8 9 10 11 12 13 14 15 24 25 26 27 28 29 30 31".
std::string ExpectedReport(const Counts& counts, const std::vector<Place>& places) {
    std::string expected = Line(counts) + "\n";
    std::map<int, std::vector<int>> packages;
    for (const Place& place : places) {
        expected += Line(place) + "\n";
        packages[place.package].push_back(place.cpu);
    }
    for (const auto& [package, cpus] : packages) {
        expected += PackageLine(package, cpus) + "\n";
    }
    return expected;
}

// std::getline drops each '\n', so the newline ending both reports produces no trailing empty
// line, and an empty text gives no lines.
std::vector<std::string> ReportLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

