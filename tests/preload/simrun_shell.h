// Running a command on a simulated machine through scripts/simrun, for the preload tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellResult {
    int exitCode = -1;
    std::string output;
};

inline ShellResult Shell(const std::string& command)
{
    ShellResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The simrun command line for arguments ("MACHINE -- COMMAND ...") with this build's library.
inline std::string Simrun(const std::string& arguments)
{
    return std::string("ARDENTIS_BUILD_DIR='") + SIM_BUILD_DIR + "' '" + SIMRUN + "' " + arguments;
}
