/*
 * Parses the program's arguments into a CommandLine and holds the version, usage and help texts.
 * --kernel-interfaces is taken out wherever it stands; the first remaining word then picks the
 * mode. At most one more word, a --dump file, may follow that first word. --log hands the whole
 * list to ParseLogOptions and returns at once, so the checks after the mode choice apply only to
 * the other modes.
 */
#include "app/command_line.h"

const char* const kVersionText = "Ardentis v1.19.4";
const char* const kUsageText =
    "usage: ardentis [--kernel-interfaces] [--dump [FILE] | --log [FORMAT] [--interval SECONDS] [--count N] [--output FILE]] | --help | --version";
// Used by --dump when no file word follows it; the "--dump=" form has no default and needs an
// explicit name.
const char* const kDefaultDumpPath = "./Ardentis-Dump.txt";

// Its first line repeats kUsageText, and its dump default repeats kDefaultDumpPath, so a change to
// either belongs in both places.
const char* const kHelpText =
    "usage: ardentis [--kernel-interfaces] [--dump [FILE] | --log [FORMAT] [--interval SECONDS] [--count N] [--output FILE]] | --help | --version\n"
    "\n"
    "Ardentis shows, once a second, every core's temperature and load, the clocks,\n"
    "multipliers, core voltages and package power of the machine's processors.\n"
    "Without arguments it prints a short start-up report, writes the register dump to\n"
    "./Ardentis-Dump.txt and starts the full-screen display.\n"
    "\n"
    "Options:\n"
    "  --dump [FILE]  write the register dump to FILE (default ./Ardentis-Dump.txt,\n"
    "                 \"-\" for standard output) and exit without starting the display\n"
    "  --log [FORMAT] write the readings the display shows, one record per interval, without\n"
    "                 the display: csv (default; a header line, units in the column names),\n"
    "                 json (one object per line) or openmetrics (Prometheus' text format)\n"
    "  --interval SECONDS  seconds between records (default 1, from 0.1)\n"
    "  --count N      stop after N records (default: until stopped)\n"
    "  --output FILE  write to FILE (default standard output): csv and json append,\n"
    "                 openmetrics replaces the file each interval (for the node exporter's\n"
    "                 textfile collector)\n"
    "  --kernel-interfaces\n"
    "                 without /dev/pelmix_drv, read the hardware through the kernel's\n"
    "                 own interfaces (also: ARDENTIS_KERNEL_INTERFACES=1; see Driver)\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Keys:\n"
    "  Up, Down       scroll by a line\n"
    "  PgUp, PgDn     scroll by a screenful\n"
    "  Home, End      go to the top, to the bottom\n"
    "  q              quit\n"
    "  Ctrl-Z         suspend (fg resumes and redraws)\n"
    "\n"
    "The display:\n"
    "  Processor Information  model, platform, clock (bus x multiplier), core voltage (VID),\n"
    "                         effective clock, revision, lithography, CPUID signature, TDP\n"
    "  Processor #N           one box per processor package:\n"
    "    Power                five values, in this order: package, cores, graphics,\n"
    "                         uncore and memory (N/A when the processor does not report one)\n"
    "    Tj. Max / TCase Max  the temperature limit of the package\n"
    "    Core #N Tem:         the core's temperature now, then its Min., Max. and Avg.\n"
    "                         since start, and Load: the core's load in percent; (!) and\n"
    "                         red mark a core at its limit, yellow a throttling one\n"
    "\n"
    "Driver:\n"
    "  Ardentis reads the hardware through its kernel driver pelmix, over\n"
    "  /dev/pelmix_drv. Build the module from driver/linux/ in the Ardentis source tree\n"
    "  and load it as root; without it start-up ends with \"Initializing... Failed\"\n"
    "  and the reason on the next line.\n"
    "  Without the module, --kernel-interfaces (or ARDENTIS_KERNEL_INTERFACES=1) runs\n"
    "  the same driver code inside ardentis over the kernel's own interfaces, as root:\n"
    "  MSRs through the msr driver (modprobe msr), PCI configuration space and ACPI\n"
    "  tables from sysfs, device memory through /dev/mem, the PM timer through port\n"
    "  I/O. The module is still used whenever it is loaded. A locked-down kernel\n"
    "  (Secure Boot) refuses /dev/mem, port I/O and MSR and PCI writes: start-up names\n"
    "  the readings that are unavailable then.\n"
    "\n"
    "The register dump file:\n"
    "  written whole or not at all: the dump goes into a new file beside FILE, which\n"
    "  takes FILE's place only when complete; on any error (a full disk) the previous\n"
    "  FILE stays as it was and the reason is printed. A symbolic link or anything\n"
    "  else that is not a regular file at FILE is refused, never written through.\n"
    "\n"
    "Environment:\n"
    "  ARDENTIS_DEBUG=1  trace lines (SMU discovery and others) on standard error;\n"
    "                    without it the program writes none\n"
    "  ARDENTIS_KERNEL_INTERFACES=1\n"
    "                    as --kernel-interfaces\n"
    "\n"
    "Trying it out without the driver:\n"
    "  scripts/simrun -- build/ardentis        the monitor on a simulated machine\n"
    "  scripts/simrun --list                   the simulated machines\n"
    "  make demo MACHINE=NAME                  build and run on one of them\n"
    "\n"
    "Exit status:\n"
    "  0        after q, the dump written whole, or --log after its --count records\n"
    "  1        start-up failed (no driver, the driver refusing the user, a lock object\n"
    "           that cannot be opened, no supported processor, no terminal), the\n"
    "           dump could not be written whole, or --log could not write; the reason is\n"
    "           on standard error\n"
    "  2        a wrong argument\n"
    "  128 + N  ended by signal N (SIGINT, SIGTERM, SIGHUP or SIGQUIT; --log ends after\n"
    "           the record it is writing)\n";

namespace {

// Only the mode and the error are set; the other fields keep their defaults.
CommandLine Invalid(const std::string& error) {
    CommandLine line;
    line.mode = RunMode::Invalid;
    line.error = error;
    return line;
}

// A word that --dump takes as its file: "-" or anything that is not an option.
bool IsFileWord(const std::string& word) {
    // An empty word is not taken as a file, while "--dump -" keeps "-" as the file.
    return word == "-" || (!word.empty() && word[0] != '-');
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& given) {
    CommandLine line;
    std::vector<std::string> args;
    // Position does not matter: "--dump --kernel-interfaces x" parses like "--kernel-interfaces
    // --dump x".
    for (const std::string& word : given) {
        if (word == "--kernel-interfaces") {
            line.kernelInterfaces = true;
        } else {
            args.push_back(word);
        }
    }
    if (args.empty()) {
        // With no other words, the line is the default-constructed one, with only kernelInterfaces
        // possibly set.
        return line;
    }
    const std::string& first = args[0];
    // Counts the words the mode has consumed; any word beyond that count is rejected below.
    size_t used = 1;
    // Version and Help take nothing after them: "--help x" fails on the trailing-word check.
    if (first == "--version") {
        line.mode = RunMode::Version;
    } else if (first == "--help" || first == "-h") {
        line.mode = RunMode::Help;
    } else if (first == "--dump") {
        line.mode = RunMode::Dump;
        line.dumpPath = kDefaultDumpPath;
        // A following option is not a file: "--dump --log" keeps the default path, leaves used at
        // 1, and then fails below on '--log'.
        if (args.size() > 1 && IsFileWord(args[1])) {
            line.dumpPath = args[1];
            used = 2;
        }
    } else if (first.rfind("--dump=", 0) == 0) {
        line.mode = RunMode::Dump;
        // The seven characters of "--dump=" are cut, so "--dump=a.txt" gives "a.txt".
        line.dumpPath = first.substr(7);
        if (line.dumpPath.empty()) {
            return Invalid("ardentis: --dump= needs a file name");
        }
    } else if (first == "--log" || first.rfind("--log=", 0) == 0) {
        line.mode = RunMode::Log;
        // ParseLogOptions gets every word, "--log" included, and its error string decides whether
        // parsing succeeds.
        line.error = ParseLogOptions(args, line.log);
        return line.error.empty() ? line : Invalid(line.error);
    } else if (!first.empty() && first[0] == '-') {
        return Invalid("ardentis: unknown option '" + first + "'");
    } else {
        // A plain first word, such as a file name given without --dump, is refused.
        return Invalid("ardentis: unexpected argument '" + first + "'");
    }
    // Rejects "--version --kernel-interfaces" as well as the reverse order, because the flag was
    // stripped first.
    if (line.kernelInterfaces && (line.mode == RunMode::Version || line.mode == RunMode::Help)) {
        return Invalid("ardentis: --kernel-interfaces goes with the monitor, --dump or --log");
    }
    // "--dump a b" consumes two words, so "b" is reported as unexpected.
    if (args.size() > used) {
        return Invalid("ardentis: unexpected argument '" + args[used] + "'");
    }
    // Reaching this point means a Version, Help or Dump line with no leftover words.
    return line;
}
