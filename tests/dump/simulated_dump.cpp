#include "tests/dump/simulated_dump.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string RunShell(const std::string& command, bool& exitedZero) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    exitedZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SimulatedDump RunOnMachine(const std::string& machine, const std::string& descriptions,
                           const std::string& probeArguments, void (*prepare)(const std::string&)) {
    SimulatedDump run;
    std::string pattern = (fs::temp_directory_path() / "ardentis-dump-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return run;
    const fs::path directory = pattern;
    // The program finds "pcidevs.txt" beside its own executable, so the probe runs from a copy.
    const fs::path probe = directory / "dump_probe";
    fs::copy_file(DUMP_PROBE, probe);
    if (!descriptions.empty()) fs::copy_file(descriptions, directory / "pcidevs.txt");
    if (prepare != nullptr) prepare(directory.string());

    const std::string command = "cd " + Quoted(directory.string()) + " && ARDENTIS_BUILD_DIR=" +
                                Quoted(ARDENTIS_BUILD_DIR) + " " + Quoted(SIMRUN) + " " + Quoted(machine) + " -- " +
                                Quoted(probe.string()) + " " + probeArguments + " 2>&1";
    run.output = RunShell(command, run.ran);
    const fs::path report = directory / "Ardentis-Dump.txt";
    if (fs::is_regular_file(report)) run.report = ReadFile(report.string());
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return run;
}

std::set<uint32_t> LiveMsrsOf(const std::string& machineFile) {
    // The fixed-counter controls are switched on by the clock threads, which may or may not
    // have run when the report reads them.
    std::set<uint32_t> live = {0x38D, 0x38F};
    const std::regex liveMsr(R"(^\s*(cpu\s+\S+\s+)?msr\s+(\S+)\s+live\b)");
    std::istringstream lines(ReadFile(machineFile));
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, liveMsr)) live.insert(static_cast<uint32_t>(std::stoul(match[2], nullptr, 0)));
    }
    return live;
}

std::string MaskMovingValues(const std::string& report, const std::set<uint32_t>& liveMsrs) {
    static const char* const kMeasured[] = {"Processor speed:\t", "Measured base clock:\t", "Measured APIC clock:\t"};
    std::string masked;
    bool inMsrTable = false;
    size_t start = 0;
    while (start < report.size()) {
        const size_t end = report.find('\n', start);
        const bool lastLine = end == std::string::npos;
        std::string line = report.substr(start, lastLine ? std::string::npos : end - start);
        for (const char* label : kMeasured) {
            if (StartsWith(line, label)) line = std::string(label) + "<measured>";
        }
        if (StartsWith(line, "MSR address")) {
            inMsrTable = true;
        } else if (inMsrTable && StartsWith(line, "0x")) {
            if (liveMsrs.count(static_cast<uint32_t>(std::stoul(line.substr(0, 10), nullptr, 16))) != 0) {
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
