// A shell command run as a user would type it, in a fresh directory, with its exit status and
// both outputs; optionally with a /dev/shm of its own (a private mount namespace with a fresh
// tmpfs, which needs root), so that the lock objects it leaves are its doing alone.
#pragma once

#include "e2e_monitor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

enum class Shm { Machine, Private };

// Why a run with a private /dev/shm cannot be made here; empty when it can.
inline std::string PrivateShmUnavailable() {
    if (geteuid() != 0) return "needs root for a private /dev/shm";
    if (std::system("command -v unshare >/dev/null 2>&1") != 0) return "unshare is not installed";
    return {};
}

// The timeout only keeps a hang from stalling the suite. The command runs from a script file
// in the directory, as "sh run.sh"; $ARDENTIS_BUILD_DIR is this build.
inline ProgramRun Shell(const std::string& command, Shm shm = Shm::Machine, int timeoutSeconds = 60) {
    ProgramRun run;
    char pattern[] = "/tmp/ardentis-cli-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return run;
    const std::string dir = pattern;
    {
        std::ofstream script(dir + "/run.sh");
        if (shm == Shm::Private) script << "mount -t tmpfs ardentis-shm /dev/shm || exit 97\n";
        script << command << "\n";
    }
    const std::string full = "cd " + dir + " && ARDENTIS_BUILD_DIR=" + kBuild + " timeout " +
                             std::to_string(timeoutSeconds) + (shm == Shm::Private ? " unshare -m" : "") +
                             " sh run.sh > .out 2> .err";
    const int raw = std::system(full.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto read = [&](const std::string& name) {
        std::ifstream in(dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read(".out");
    run.err = read(".err");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return run;
}

inline int Lines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

}  // namespace e2e
