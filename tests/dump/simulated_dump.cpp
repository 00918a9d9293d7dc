/*
 * Runs the dump probe under the simulator in a directory of its own, and turns the report into
 * text that stays the same from run to run by masking the values that move. RunOnMachine copies
 * the probe, and optionally the description file, into a fresh mkdtemp directory, runs simrun
 * through the shell with stderr merged into stdout, reads Ardentis-Dump.txt and deletes the
 * directory. The Live*Of functions collect a machine file's lines marked "live" into sets of MSR
 * indexes, SMN addresses and PCI rows, which the Mask* functions take as input.
 * MaskAmdMovingValues first applies MaskMovingValues and then MaskLivePciRows, and only then masks
 * host-bridge SMN pair rows, live SMN block rows and moving PM-table entries, line by line.
 */
#include "tests/dump/simulated_dump.h"

#include "amd/pm_table_layout.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string RunShell(const std::string& command, bool& exitedZero) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // When popen fails, exitedZero keeps the caller's value and the output is empty.
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // Only a normal exit with status 0 counts; a signal-killed or failing command gives false.
    exitedZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

SimulatedDump RunOnMachine(const std::string& machine, const std::string& descriptions,
                           const std::string& probeArguments, void (*prepare)(const std::string&)) {
    SimulatedDump run;
    std::string pattern = (fs::temp_directory_path() / "ardentis-dump-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer; on failure, ran stays false
    // and the report stays empty.
    if (mkdtemp(pattern.data()) == nullptr) return run;
    const fs::path directory = pattern;
    // The program finds "pcidevs.txt" beside its own executable, so the probe runs from a copy.
    const fs::path probe = directory / "dump_probe";
    fs::copy_file(DUMP_PROBE, probe);
    // With an empty descriptions path, no pcidevs.txt exists beside the probe.
    if (!descriptions.empty()) fs::copy_file(descriptions, directory / "pcidevs.txt");
    // prepare sees the directory with the probe, and the description file if any, already in
    // place.
    if (prepare != nullptr) prepare(directory.string());

    const std::string command = "cd " + Quoted(directory.string()) + " && ARDENTIS_BUILD_DIR=" +
                                Quoted(ARDENTIS_BUILD_DIR) + " " + Quoted(SIMRUN) + " " + Quoted(machine) + " -- " +
                                Quoted(probe.string()) + " " + probeArguments + " 2>&1";
    run.output = RunShell(command, run.ran);
    const fs::path report = directory / "Ardentis-Dump.txt";
    // The report stays empty unless the probe wrote a regular file.
    if (fs::is_regular_file(report)) run.report = ReadFile(report.string());
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of the run.
    fs::remove_all(directory, ignored);
    return run;
}

namespace {

// The addresses of the machine file's live lines of one directive ("msr", "smn"), with or
// without the prefix that names their processors or node ("cpu", "node").
std::set<uint32_t> LiveAddressesOf(const std::string& machineFile, const std::string& prefix,
                                   const std::string& directive) {
    std::set<uint32_t> live;
    // For prefix "cpu" and directive "msr", this matches both "cpu 0 msr 0x198 live" and "msr
    // 0x198 live"; group 2 is the address, and \b keeps "live" from matching a longer word.
    const std::regex liveLine("^\\s*(" + prefix + "\\s+\\S+\\s+)?" + directive + "\\s+(\\S+)\\s+live\\b");
    std::istringstream lines(ReadFile(machineFile));
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        // Base 0 accepts "0x"-prefixed hex as well as decimal.
        if (std::regex_search(line, match, liveLine)) live.insert(static_cast<uint32_t>(std::stoul(match[2], nullptr, 0)));
    }
    return live;
}

// Which entries of a PM table move: the package's PPT, TDC and hottest core, and the per-core
// arrays of the version's layout (the simulated SMU writes no per-core arrays for a version
// without layout).
class MovingPmEntries {
public:
    explicit MovingPmEntries(uint32_t version) {
        const PmTableLayout& layout = PmTableLayoutForVersion(version);
        // A negative offset means the layout has no per-core arrays; first_ and end_ then stay 0,
        // the range is empty, and only entries 1, 3 and 5 move.
        if (PmTableOffset(layout.powerOffset) >= 0) {
            first_ = layout.powerOffset;
            // Three arrays of coreCount entries follow one another from powerOffset: with
            // powerOffset 200 and 8 cores, entries 200 to 223 move, and end_ is exclusive.
            end_ = layout.powerOffset + 3 * layout.coreCount;
        }
    }
    bool Moves(uint32_t entry) const {
        return entry == kPpt || entry == kTdc || entry == kHottest || (entry >= first_ && entry < end_);
    }

private:
    static constexpr uint32_t kPpt = 1, kTdc = 3, kHottest = 5;
    uint32_t first_ = 0;
    uint32_t end_ = 0;
};

std::string MaskedRow(const std::string& line, size_t labelEnd) {
    return line.substr(0, labelEnd) + "\t<measured>";
}

}  // namespace

std::string MaskAmdMovingValues(const std::string& report, const std::set<uint32_t>& liveMsrs,
                                const std::set<uint32_t>& liveSmn, const std::set<std::string>& livePciRows) {
    // Clearing the low four bits gives the row label of the SMN block: 0x00059804 falls in row
    // 0x00059800.
    constexpr uint32_t kRowMask = ~0xFu;
    std::set<uint32_t> liveRows;
    for (uint32_t address : liveSmn) liveRows.insert(address & kRowMask);
    // The host bridges' SMN pairs: 0x60/0x64, 0xB8/0xBC and 0xC4/0xC8.
    static const std::set<std::string> kSmnPairRows = {"60", "B0", "C0"};
    const std::regex pmHeader(R"(^AMD PM Table on Bus \d+ Index \d+ Version 0x([0-9A-F]+) Length \d+$)");
    const std::regex pmEntry(R"(^Offset (\d{4}) \(0x[0-9A-F]{4}\): )");
    // A core slot that reads 0.0 holds no core: it stays in the report.
    const std::string kZeroEntry = "0.000000";
    const std::regex smnRow(R"(^0x([0-9A-F]{8})\t)");

    std::string masked;
    std::istringstream lines(MaskLivePciRows(MaskMovingValues(report, liveMsrs), livePciRows));
    bool amdVendor = false, hostBridgeClass = false, inHostBridge = false;
    bool inSmnSection = false;
    // Until a PM table header is read, entries are judged by version 0's layout.
    MovingPmEntries pmTable(0);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (StartsWith(line, "Bus #: ")) {
            // Each "Bus #:" line starts a new PCI function. Its vendor and class lines follow, and
            // the sub class line settles the flag, so a host bridge is only recognised when all
            // three belong to the same function.
            amdVendor = hostBridgeClass = inHostBridge = false;
        } else if (line == "Vendor ID:\t\t0x1022") {
            amdVendor = true;
        } else if (line == "Class Code ID:\t\t0x0006") {
            hostBridgeClass = true;
        } else if (line == "Sub Class Code ID:\t0x0000") {
            inHostBridge = amdVendor && hostBridgeClass;
        } else if (StartsWith(line, "SMN Register dump:")) {
            inSmnSection = true;
            // Lines after this belong to the SMN blocks, not to any PCI function.
            inHostBridge = false;
        } else if (std::regex_search(line, match, pmHeader)) {
            pmTable = MovingPmEntries(static_cast<uint32_t>(std::stoul(match[1], nullptr, 16)));
        }
        const size_t tab = line.find('\t');
        if (inHostBridge && tab != std::string::npos && kSmnPairRows.count(line.substr(0, tab)) != 0) {
            line = MaskedRow(line, tab);
        } else if (inSmnSection && std::regex_search(line, match, smnRow) &&
                   liveRows.count(static_cast<uint32_t>(std::stoul(match[1], nullptr, 16))) != 0) {
            line = MaskedRow(line, tab);
        } else if (std::regex_search(line, match, pmEntry) && pmTable.Moves(static_cast<uint32_t>(std::stoul(match[1]))) &&
                   line.substr(match[0].length()) != kZeroEntry) {
            // The "Offset … : " prefix is kept, so the entry can still be identified after
            // masking.
            line = match[0].str() + "<measured>";
        }
        masked += line + '\n';
    }
    // The report's own last line has no newline of its own when it ends without one.
    if (!report.empty() && report.back() != '\n' && !masked.empty()) masked.pop_back();
    return masked;
}

std::string MaskLivePciRows(const std::string& report, const std::set<std::string>& livePciRows) {
    // With no live rows, the report comes back unchanged.
    if (livePciRows.empty()) return report;
    const std::regex pciFunction(R"(^Bus #: 0x([0-9A-F]{2}), Device #: 0x([0-9A-F]{2}), Function #: 0x([0-9A-F]{2}))");
    std::string function;  // "BB:DD.F" of the configuration image being read
    std::string masked;
    std::istringstream lines(report);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (StartsWith(line, "Bus #: ")) {
            function.clear();
            if (std::regex_search(line, match, pciFunction)) {
                // "0x00", "0x18" and "0x03" give "00:18.3": the function keeps only its last
                // digit, matching the keys LivePciRowsOf builds.
                function = match[1].str() + ":" + match[2].str() + "." + match[3].str().substr(1);
            }
        } else if (StartsWith(line, "SMN Register dump:")) {
            // SMN block rows do not belong to the last PCI function, so they are never looked up.
            function.clear();
        }
        const size_t tab = line.find('\t');
        // tab > 0 skips lines that start with a tab, such as the grid's column header; the key
        // looks like "00:18.3 E0".
        if (!function.empty() && tab != std::string::npos && tab > 0 &&
            livePciRows.count(function + " " + line.substr(0, tab)) != 0) {
            line = MaskedRow(line, tab);
        }
        masked += line + '\n';
    }
    if (!report.empty() && report.back() != '\n' && !masked.empty()) masked.pop_back();
    return masked;
}

std::set<uint32_t> LiveMsrsOf(const std::string& machineFile) {
    // The fixed-counter controls are switched on by the clock threads, which may or may not
    // have run when the report reads them.
    std::set<uint32_t> live = LiveAddressesOf(machineFile, "cpu", "msr");
    // Adding them to the set has no effect when the machine file already lists them as live.
    live.insert({0x38D, 0x38F});
    return live;
}

std::set<uint32_t> LiveSmnOf(const std::string& machineFile) { return LiveAddressesOf(machineFile, "node", "smn"); }

std::set<std::string> LivePciRowsOf(const std::string& machineFile) {
    std::set<std::string> rows;
    const std::regex liveLine(R"(^\s*pci-dword\s+([0-9A-Fa-f]{2}):([0-9A-Fa-f]{2})\.([0-7])\s+(\S+)\s+live\b)");
    std::istringstream lines(ReadFile(machineFile));
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, match, liveLine)) continue;
        char row[16];
        // The register offset rounded down to its row: 0xE4 gives "E0", 0x1A4 gives "1A0", and 0x8
        // gives "0", which is padded to "00" below.
        std::snprintf(row, sizeof row, "%X", static_cast<unsigned>(std::stoul(match[4], nullptr, 0) & ~0xFu));
        std::string function = match[1].str() + ":" + match[2].str() + "." + match[3].str();
        // Upper case matches the report's bus line, which prints its hex digits in upper case.
        for (char& c : function) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        rows.insert(function + " " + (std::strlen(row) < 2 ? std::string("0") + row : std::string(row)));
    }
    return rows;
}

std::string MaskMovingValues(const std::string& report, const std::set<uint32_t>& liveMsrs) {
    // Everything after one of these labels is replaced, whatever the value was.
    static const char* const kMeasured[] = {"Processor speed:\t", "Measured base clock:\t", "Measured APIC clock:\t"};
    std::string masked;
    bool inMsrTable = false;
    size_t start = 0;
    while (start < report.size()) {
        const size_t end = report.find('\n', start);
        // A last line without a newline gets none added, so the output ends the way the report
        // does.
        const bool lastLine = end == std::string::npos;
        std::string line = report.substr(start, lastLine ? std::string::npos : end - start);
        for (const char* label : kMeasured) {
            if (StartsWith(line, label)) line = std::string(label) + "<measured>";
        }
        if (StartsWith(line, "MSR address")) {
            // Only lines starting with "0x" continue the table; any other line ends it.
            inMsrTable = true;
        } else if (inMsrTable && StartsWith(line, "0x")) {
            // The first 10 characters, e.g. "0x000001A2", are the MSR index.
            if (liveMsrs.count(static_cast<uint32_t>(std::stoul(line.substr(0, 10), nullptr, 16))) != 0) {
                // Both the edx and the eax columns are replaced, keeping only the address.
                line = line.substr(0, 10) + "\t\t<measured>";
            }
        } else {
            inMsrTable = false;
        }
        masked += line;
        if (lastLine) break;
        masked += '\n';
        start = end + 1;
    }
    return masked;
}
