// The monitor under callgrind on a simulated machine, in a tmux terminal: after its first frame
// and a warm-up the counts are zeroed, then, some refreshes later, dumped and attributed
// (callgrind_attribution.h), thread by thread. The main thread's counts are divided by the
// refreshes it made; the other threads' (the engine's clock samplers, which keep to a grid of
// the wall clock however slow valgrind makes the refreshes) by the seconds counted, which is
// one refresh of the monitor running at full speed.
//
// The preload library is loaded into the program only (through env), not into valgrind's
// launcher; under valgrind it leaves CPUID and RDTSC alone and has valgrind replace the
// program's CPUID routine with the simulation's.
#pragma once

#include "callgrind_attribution.h"
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace bench {

struct CallgrindFigures {
    bool ok = false;
    std::string why;
    Attribution main;        // the main thread
    Attribution background;  // every other thread
    double seconds = 0;      // the counted stretch
    double OwnPerRefresh() const {
        return static_cast<double>(main.Own()) / static_cast<double>(main.refreshes) +
               static_cast<double>(background.Own()) / seconds;
    }
    double SimulationPerRefresh() const {
        return static_cast<double>(main.simulation) / static_cast<double>(main.refreshes) +
               static_cast<double>(background.simulation) / seconds;
    }
};

inline std::string ShellOutput(const std::string& command) { return TmuxSession::Output(command); }

// machinePath: a machine description of processors logical processors; seconds: how long the
// counted stretch lasts (the profile says how many refreshes fell into it).
inline CallgrindFigures RunUnderCallgrind(const std::string& build, const std::string& machinePath, int processors,
                                          double seconds) {
    CallgrindFigures f;
    if (std::system("command -v valgrind >/dev/null 2>&1 && command -v callgrind_control >/dev/null 2>&1") != 0) {
        f.why = "valgrind is not installed (scripts/install-deps bench)";
        return f;
    }
    const std::string tag = "ardentis-callgrind-" + std::to_string(getpid());
    const std::string dir = "/tmp/" + tag;
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/callgrind.out";
    const std::string library = build + "/lib/libpelmix-preload.so";
    const std::string tmux = "tmux -L " + tag + " ";
    const std::string command = "cd " + dir + " && exec env PELMIX_SIM_MACHINE=" + machinePath +
                                " LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color valgrind --tool=callgrind"
                                " --trace-children=yes --separate-threads=yes --max-threads=" +
                                std::to_string(2 * processors + 100) +
                                " --callgrind-out-file=" + out +
                                " /usr/bin/env LD_PRELOAD=" + library + " " + build + "/ardentis 2>" + dir + "/err";
    std::system((tmux + "new-session -d -x 120 -y 50 '" + command + "'").c_str());
    const std::string pid = ShellOutput(tmux + "display-message -p -t 0 '#{pane_pid}' 2>/dev/null");
    auto screenHas = [&](const std::string& text) {
        return ShellOutput(tmux + "capture-pane -p -t 0 2>/dev/null").find(text) != std::string::npos;
    };
    // The engine's one clock thread per processor: valgrind's limit is raised to match.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
    while (!screenHas("Processor Information") && std::chrono::steady_clock::now() < deadline &&
           std::system((tmux + "has-session >/dev/null 2>&1").c_str()) == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const int pidNumber = std::atoi(pid.c_str());
    if (pidNumber <= 0 || !screenHas("Processor Information")) {
        f.why = "no first frame under callgrind: " + ShellOutput("tail -n 2 " + dir + "/err");
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(3));  // warm-up
        const std::string control = "callgrind_control ";
        std::system((control + "-z " + std::to_string(pidNumber) + " >/dev/null 2>&1").c_str());
        const auto zeroed = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        std::system((control + "-d " + std::to_string(pidNumber) + " >/dev/null 2>&1").c_str());
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - zeroed).count();
        // One file per thread: callgrind.out.1-01 is the main thread's.
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("callgrind.out.1-", 0) != 0) continue;
            const Attribution a = AttributeCallgrind(entry.path().string(), "libpelmix-preload", "start_thread",
                                                     "RefreshTick");
            Attribution& sum = file == "callgrind.out.1-01" ? f.main : f.background;
            sum.total += a.total;
            sum.simulation += a.simulation;
            sum.refreshes += a.refreshes;
        }
        f.ok = f.main.total > 0 && f.main.refreshes > 0;
        if (!f.ok) f.why = "no refresh in the profile";
    }
    std::system((tmux + "send-keys -t 0 q >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
    std::filesystem::remove_all(dir);
    return f;
}

}  // namespace bench
