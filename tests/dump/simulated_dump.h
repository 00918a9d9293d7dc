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

// The AMD sections' moving values masked as well: the SMN block rows that hold a live SMN
// register of the machine, the rows of the host bridges' SMN index/data pairs in the PCI dump
// (they hold the last SMN access), and the PM-table entries the SMU moves (PPT, TDC, the
// hottest core, and the non-zero entries of the per-core arrays of the table's layout).
// Rows of PCI configuration images named in livePciRows ("BB:DD.F ROW", e.g. "00:18.3 E0")
// are masked too: they hold a live register, whose value moves and whose control bits are
// the program's last write.
std::string MaskAmdMovingValues(const std::string& report, const std::set<uint32_t>& liveMsrs,
                                const std::set<uint32_t>& liveSmn, const std::set<std::string>& livePciRows = {});

// The rows ("BB:DD.F ROW", the row's offset in hex with its low digit 0) of the PCI
// configuration registers a machine file describes as live.
std::set<std::string> LivePciRowsOf(const std::string& machineFile);

// The report with the PCI configuration rows named in livePciRows ("BB:DD.F ROW") masked:
// live registers (a reported temperature) move while the report is written.
std::string MaskLivePciRows(const std::string& report, const std::set<std::string>& livePciRows);

// The SMN addresses a machine file describes as live registers (of any node).
std::set<uint32_t> LiveSmnOf(const std::string& machineFile);

// The MSR indexes a machine file describes as live registers, and the ones the program
// itself changes while the report is written.
std::set<uint32_t> LiveMsrsOf(const std::string& machineFile);

// The text of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
