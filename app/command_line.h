// The command line: no arguments for the monitor, and the flags people expect of a Linux tool.
#pragma once

#include "app/log_options.h"

#include <string>
#include <vector>

enum class RunMode {
    Monitor,  // no arguments: start-up report, dump, display
    Version,  // --version
    Help,     // --help
    Dump,     // --dump [FILE]: the register dump only
    Log,      // --log [FORMAT] ...: readings for scripts, no display
    Invalid,  // anything else: error text and usage, exit status 2
};

struct CommandLine {
    RunMode mode = RunMode::Monitor;
    // Where --dump writes; "-" is standard output.
    std::string dumpPath;
    // --kernel-interfaces (anywhere): without "/dev/pelmix_drv", read through the kernel's own
    // interfaces instead of failing.
    bool kernelInterfaces = false;
    // For Log: format, interval, count and output.
    LogOptions log;
    // For Invalid: the one-line complaint.
    std::string error;
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kVersionText;   // "Ardentis v1.19.4"
extern const char* const kUsageText;     // one line
extern const char* const kDefaultDumpPath;
// The usage and what the display shows, the keys, the dump, the driver and the simulator.
extern const char* const kHelpText;
