/*
 * Runs the identification program under the simulator on a described machine and collects its
 * dump. RunProgramOn writes the description into a fresh temporary directory, runs the program
 * there under a time limit through a small shell script, reads Ardentis-Dump.txt back and removes
 * the directory; RunProgramOnEach does this for many descriptions, four at a time. LinesAfter and
 * its two wrappers take labelled values out of a dump, and CannotRun names what the host lacks, or
 * returns empty when runs can go ahead.
 */
#include "program_on_machine.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace fs = std::filesystem;

namespace ident_program {

namespace {

constexpr size_t kRunsAtOnce = 4;
constexpr int kTimedOut = 124;  // timeout(1)'s status
constexpr char kModelLine[] = "Processor model:\t";
constexpr char kPlatformLine[] = "Platform:\t\t";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

ProgramRun RunProgramOn(const std::string& machineText, int timeLimitSeconds) {
    ProgramRun run;
    std::string pattern = (fs::temp_directory_path() / "ardentis-ident-XXXXXX").string();
    // If no directory can be made, the run comes back unfinished with an empty dump.
    if (mkdtemp(pattern.data()) == nullptr) return run;
    const fs::path directory = pattern;
    const fs::path machine = directory / "processor.machine";
    std::ofstream(machine) << machineText;

    // The program takes the well-known lock objects: in a mount namespace of its own with a
    // fresh /dev/shm, so that the runs contend neither with each other nor with other programs.
    const std::string inner = Quoted(SIMRUN) + " " + Quoted(machine.string()) + " -- " + Quoted(ARDENTIS_PROGRAM);
    // script gives the program a terminal whose output goes to /dev/null, and -e hands the
    // program's exit status back; the q piped into the command below is the program's input.
    std::ofstream(directory / "run.sh") << "mount -t tmpfs ardentis-shm /dev/shm || exit 97\n"
                                        << "exec script -q -e -c \"" << inner << "\" /dev/null\n";
    const std::string command = "cd " + Quoted(directory.string()) + " && printf q | TERM=xterm ARDENTIS_BUILD_DIR=" +
                                Quoted(ARDENTIS_BUILD_DIR) + " timeout " + std::to_string(timeLimitSeconds) +
                                " unshare -m sh run.sh >/dev/null 2>&1";
    const int status = system(command.c_str());
    // A run is unfinished when system fails, the shell dies by a signal or timeout returns 124;
    // any other exit code, 97 from a failed mount included, counts as finished.
    run.finished = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != kTimedOut;
    // A missing dump file leaves the dump empty.
    std::ifstream report(directory / "Ardentis-Dump.txt");
    std::ostringstream text;
    text << report.rdbuf();
    run.dump = text.str();
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return run;
}

std::vector<ProgramRun> RunProgramOnEach(const std::vector<std::string>& machineTexts, int timeLimitSeconds) {
    std::vector<ProgramRun> runs(machineTexts.size());
    // Each batch of up to four runs starts at once, and the next batch begins only after all of
    // them return; results keep the order of machineTexts.
    for (size_t first = 0; first < machineTexts.size(); first += kRunsAtOnce) {
        const size_t last = std::min(machineTexts.size(), first + kRunsAtOnce);
        std::vector<std::future<ProgramRun>> started;
        for (size_t i = first; i < last; ++i) {
            started.push_back(std::async(std::launch::async, RunProgramOn, machineTexts[i], timeLimitSeconds));
        }
        for (size_t i = first; i < last; ++i) runs[i] = started[i - first].get();
    }
    return runs;
}

std::vector<std::string> LinesAfter(const std::string& dump, const std::string& label) {
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        // rfind at position 0 tests for a prefix, and the label is cut off the kept text.
        if (line.rfind(label, 0) == 0) lines.push_back(line.substr(label.size()));
    }
    return lines;
}

std::vector<std::string> ProcessorModelLines(const std::string& dump) { return LinesAfter(dump, kModelLine); }

std::vector<std::string> PlatformLines(const std::string& dump) { return LinesAfter(dump, kPlatformLine); }

std::string CannotRun() {
    if (system("command -v script >/dev/null 2>&1") != 0) return "util-linux script is not installed";
    if (system("command -v unshare >/dev/null 2>&1") != 0) return "unshare is not installed";
    if (geteuid() != 0) return "needs root for a private /dev/shm";
    return {};
}

}  // namespace ident_program
