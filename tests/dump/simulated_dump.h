// Runs dump_probe on a simulated machine (scripts/simrun) in a directory of its own, with the
// description file the test chooses beside it, and collects the report.
#pragma once

#include <set>
#include <string>

struct SimulatedDump {
    bool ran = false;       // the probe ran to its end
    std::string output;     // what the probe printed (stdout and stderr)
    std::string report;     // the text of ./Ardentis-Dump.txt, empty when none was written
};

// machine: a name from sim/machines or a path. descriptions: the file copied beside the probe
// as "pcidevs.txt" (none when empty). probeArguments: what follows the probe's path.
// prepare, when given, runs on the fresh directory before the probe.
SimulatedDump RunOnMachine(const std::string& machine, const std::string& descriptions,
                           const std::string& probeArguments, void (*prepare)(const std::string&) = nullptr);

// The report with the values that move from run to run replaced by "<measured>": the measured
// clocks and the rows of the MSRs that are live on the machine.
std::string MaskMovingValues(const std::string& report, const std::set<uint32_t>& liveMsrs);

// The MSR indexes a machine file describes as live registers, and the ones the program
// itself changes while the report is written.
std::set<uint32_t> LiveMsrsOf(const std::string& machineFile);

// The text of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
